// The self-pipe of a signal handler: the handler writes one byte (Wake) so
// that a poll on the read end returns at once. Both ends are non-blocking
// and close-on-exec. Open and Close rather than a constructor, so a pipe can
// live in static storage, where a handler finds it.
#pragma once

namespace platform {

class WakePipe {
 public:
  // False when the pipe could not be made (errno says why).
  bool Open();
  void Close();
  int ReadFd() const { return fds_[0]; }
  int WriteFd() const { return fds_[1]; }
  // Takes every byte the pipe holds.
  void Drain() const;
  // One byte to fd, for a signal handler: async-signal-safe, errno as it
  // was; a full pipe already holds a wake-up, so nothing is lost.
  static void Wake(int fd);

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace platform
