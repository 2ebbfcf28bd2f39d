#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_names.h"
#include "platform/error_numbers.h"
#include "platform/link_rules.h"
#include "platform/run_time_error.h"

namespace platform {

std::string Locate(const std::string& path) { return FollowLinks(ResolveDosPath(path)); }

void NotARegularFile() { throw RunTimeError{err::kPathFileAccess}; }

// O_NONBLOCK keeps a FIFO swapped in after the check from holding the open;
// O_NOFOLLOW keeps a link swapped in from being followed around the
// sticky-folder rule.
int OpenRegular(const std::string& path, int flags, mode_t mode) {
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
  return fd;
}

}  // namespace platform
