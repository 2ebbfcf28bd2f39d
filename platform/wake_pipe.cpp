#include "platform/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool WakePipe::Open() { return pipe2(fds_, O_CLOEXEC | O_NONBLOCK) == 0; }

void WakePipe::Close() {
  for (int& fd : fds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void WakePipe::Drain() const {
  char buf[64];
  while (read(fds_[0], buf, sizeof buf) > 0) {
  }
}

void WakePipe::Wake(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  const char b = 0;
  [[maybe_unused]] const ssize_t n = write(fd, &b, 1);
  errno = saved;
}

}  // namespace platform
