// Blocking until something may have happened: a byte on the line, a key, a
// signal, or the deadline. It never spins; a spurious early return is fine.
#pragma once

namespace platform {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Waits at most maxSeconds (<=0: just look) for input on the line or keyboard.
  virtual void WaitForInput(double maxSeconds) = 0;
  // A hang-up or termination signal arrived (SIGHUP, SIGTERM); stays set.
  virtual bool StopRequested() = 0;
};

}  // namespace platform
