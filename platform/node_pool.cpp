/*
 * Tries the lock files in ascending order and keeps the first descriptor whose lock is granted;
 * closing that descriptor frees the node.
 */
#include "platform/node_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

NodeLease::~NodeLease() { Release(); }

void NodeLease::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  node_ = 0;
}

bool NodeLease::Take(int16_t first, int16_t last) {
  Release();
  // An int counter, since an int16_t could never pass a last of 32767.
  for (int node = first; node <= last; ++node) {
    const std::string name = "jambix-node" + std::to_string(node) + ".lock";
    int fd;
    do {
      fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) continue;
    // Zeroed, so start and length 0 cover the whole file and l_pid is 0, as F_OFD_SETLK demands.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
      fd_ = fd;
      node_ = static_cast<int16_t>(node);
      return true;
    }
    close(fd);
  }
  return false;
}

}  // namespace platform
