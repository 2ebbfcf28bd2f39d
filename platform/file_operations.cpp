/*
 * Resolves a name to a path, then works on the file there. Failures go to FailWith with the
 * resolved path, so its ENOENT check looks at the folder really used. The writers close their
 * descriptor themselves, because a destructor could not report a failed close.
 */
#include "platform/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/error_numbers.h"
#include "platform/link_rules.h"
#include "platform/regular_file.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"
#include "platform/write_all.h"

namespace platform {

void PatchFile(const std::string& path, int64_t offset, const std::string& bytes) {
  if (offset < 0) throw RunTimeError{err::kBadRecordNumber};
  std::string resolved = Locate(path);
  // Without O_TRUNC the bytes around the patch stay; an offset past the end leaves a gap that
  // reads as zeros.
  UniqueFd fd(OpenRegular(resolved, O_WRONLY | O_CREAT));
  if (int error = WriteAllAt(fd.get(), bytes, static_cast<off_t>(offset))) FailWith(error, resolved);
  // EINVAL means that this kind of file cannot be synced, not that the write failed.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) FailWith(errno, resolved);
  if (fd.Close() != 0) FailWith(errno, resolved);
}

void AppendToFile(const std::string& path, const std::string& bytes) {
  std::string resolved = Locate(path);
  UniqueFd fd(OpenRegular(resolved, O_WRONLY | O_CREAT | O_APPEND));
  if (int error = WriteAll(fd.get(), bytes)) FailWith(error, resolved);
  if (fd.Close() != 0) FailWith(errno, resolved);
}

bool FileExists(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  try {
    resolved = FollowLinks(resolved);
  } catch (const RunTimeError&) {
    return true;  // a link the rule refuses: the next step reports it
  }
  struct stat st {};
  return ::stat(resolved.c_str(), &st) == 0;
}

int64_t FileLength(const std::string& path) {
  std::string resolved = Locate(path);
  struct stat st {};
  if (::stat(resolved.c_str(), &st) != 0) FailWith(errno, resolved);
  // stat succeeds on a folder, so the error is supplied here and becomes kPathFileAccess.
  if (S_ISDIR(st.st_mode)) FailWith(EISDIR, resolved);
  if (!S_ISREG(st.st_mode)) NotARegularFile();
  return static_cast<int64_t>(st.st_size);
}

void DeleteFile(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  // Links are not followed here: unlink removes the link and leaves its target.
  if (::unlink(resolved.c_str()) != 0) FailWith(errno, resolved);
}

}  // namespace platform
