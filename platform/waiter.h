// Blocking until something may have happened: a byte on the line, a key, a
// signal, or the deadline. It never spins; a spurious early return is fine.
// Besides the line and the keyboard a wait watches the descriptors of its
// sources (the console's socket and its viewers), asked afresh each time.
#pragma once

#include <vector>

namespace platform {

// A wait this short is one of a run (a race's frames): its poll holds only
// what must wake it at once. The waiter leaves its signal pipe out, a source
// may look at what can wait a little (the console's listening socket) only
// now and then.
constexpr double kShortWaitSeconds = 0.1;

struct WaitFd {
  int fd = -1;
  bool read = true, write = false;
  bool ready = false, hungUp = false;  // filled in by the wait
};

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // The descriptors to watch in the next wait; may shorten the wait (0: do
  // not block, something is already waiting).
  virtual void Watch(std::vector<WaitFd>& fds, double& maxSeconds) = 0;
  // After the wait, the same descriptors with what was found on them.
  virtual void Ready(const std::vector<WaitFd>& fds) = 0;
  // A send to the caller is held back (flow control, a caller not reading)
  // and the door cannot reach its next wait: show what it has drawn so far.
  virtual void Held() {}
};

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Waits at most maxSeconds (<=0: just look) for input on the line or keyboard.
  virtual void WaitForInput(double maxSeconds) = 0;
  // A hang-up or termination signal arrived (SIGHUP, SIGTERM); stays set.
  virtual bool StopRequested() = 0;
};

}  // namespace platform
