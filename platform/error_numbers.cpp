/*
 * Picks a run-time error number for an errno by a plain switch, except that ENOENT also needs a
 * look at the parent folder, and throws it on request.
 */
#include "platform/error_numbers.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/path_parts.h"
#include "platform/run_time_error.h"

namespace platform {

int ErrorNumberOf(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      // stat follows links, so a link to a folder counts as one; a parent that cannot be examined
      // gives kPathNotFound.
      struct stat st {};
      const std::string parent = ParentOf(path);
      return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? err::kFileNotFound
                                                                      : err::kPathNotFound;
    }
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case ENOEXEC: return err::kPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return err::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP: return err::kBadFileNameSyntax;
    case EISDIR:
    case ENXIO: return err::kPathFileAccess;
    case EMFILE:
    case ENFILE: return err::kTooManyFiles;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return err::kOutOfMemory;
    default: return err::kDeviceIoError;
  }
}

// error is a copy, so FailWith(errno, path) keeps its number though the stat may change errno.
void FailWith(int error, const std::string& path) { throw RunTimeError{ErrorNumberOf(error, path)}; }

}  // namespace platform
