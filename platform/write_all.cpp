#include "platform/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int WriteAll(int fd, std::string_view bytes, int roomWaitMs) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN && roomWaitMs != 0) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, roomWaitMs) > 0) continue;
      return EAGAIN;  // no room in time, or a signal ended the wait
    }
    return errno;
  }
  return 0;
}

int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      offset += n;
      continue;
    }
    if (errno == EINTR) continue;
    return errno;
  }
  return 0;
}

}  // namespace platform
