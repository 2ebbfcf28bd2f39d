// The serial line as the Linux waiter sees it: whether bytes already taken
// in wait (no descriptor shows them), the descriptor to poll, and what the
// poll found there.
#pragma once

namespace platform {

class WaitedLine {
 public:
  virtual ~WaitedLine() = default;

  // Nonzero when a byte waits in the line's own buffer.
  virtual int DataWaiting() = 0;
  // Descriptor to poll for received bytes, -1 when none.
  virtual int PollFd() const = 0;
  // The waiter's word after each wait: the descriptor it polled for the line
  // (-1 when none) and whether that one was readable or hung up. Just after a
  // wait that saw neither, the line may take that for the kernel's answer.
  virtual void WaitSaw(int fd, bool readyOrGone) = 0;
};

}  // namespace platform
