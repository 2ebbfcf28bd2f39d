#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/error_numbers.h"
#include "platform/link_rules.h"
#include "platform/path_parts.h"
#include "platform/run_time_error.h"

namespace platform {

std::string Locate(const std::string& path) { return FollowLinks(ResolveDosPath(path)); }

LocatedFile LocateFile(const std::string& path) {
  LocatedFile file;
  // A bare name that is there as written and is no link is found by one look.
  if (!path.empty() && path.find('/') == std::string::npos && path != "." && path != ".." &&
      ::lstat(path.c_str(), &file.found) == 0 && !S_ISLNK(file.found.st_mode)) {
    file.path = path;
    return file;
  }
  file.path = FollowLinks(ResolveDosPath(path), &file.found);
  // A walk ending at "." or ".." did not look at where it ended.
  const std::string base = BaseOf(file.path);
  if (!file.Exists() && (base == "." || base == "..")) ::lstat(file.path.c_str(), &file.found);
  return file;
}

void RefuseIrregular(const LocatedFile& file) {
  if (!file.Exists() || S_ISREG(file.found.st_mode)) return;
  if (S_ISDIR(file.found.st_mode)) FailWith(EISDIR, file.path);
  NotARegularFile();
}

void NotARegularFile() { throw RunTimeError{err::kPathFileAccess}; }

// O_NONBLOCK keeps a FIFO swapped in after the check from holding the open;
// O_NOFOLLOW keeps a link swapped in from being followed around the
// sticky-folder rule.
int OpenRegular(const std::string& path, int flags, mode_t mode, struct stat* opened) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) FailWith(EISDIR, path);
    NotARegularFile();
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) FailWith(errno, path);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    NotARegularFile();
  }
  if (opened != nullptr) *opened = st;
  return fd;
}

}  // namespace platform
