// The sysop's keyboard. Keys come out as the door's key codes: one byte for
// an ordinary key (printable, 8, 13, 27), or byte 0 plus the PC scan code for
// an extended key (Up 72, Down 80, Left 75, Right 77, Home 71, F1-F10 59-68,
// Alt-X 45, Alt-N 49).
#pragma once

#include <string>

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // One decoded key without waiting; empty when none is ready.
  virtual std::string ReadKey() = 0;
  // Descriptor to poll for key bytes, -1 when none.
  virtual int PollFd() const { return -1; }
  // Longest the caller may wait before asking again even if no byte comes
  // (a lone Esc is told from a sequence by a short quiet time); <0: no limit.
  virtual double WaitHint() const { return -1; }
  // The waiter's word after each wait: the descriptor it polled for the
  // keyboard (-1 when none) and whether that one was readable or hung up.
  // Just after a wait that saw neither, the keyboard may take that for the
  // kernel's answer.
  virtual void WaitSaw(int fd, bool readyOrGone) {
    (void)fd;
    (void)readyOrGone;
  }
  // Whether a sysop is at some keyboard of the node: false once the last
  // one has gone (a headless node's console detached, a terminal hung up).
  virtual bool SysopPresent() const { return true; }
  // Whether the key ReadKey gave last came from a console over its socket
  // rather than from a terminal of the node's own.
  virtual bool LastKeyFromConsole() const { return false; }
  // Tells the console that key came from why the door did not act on it.
  virtual void TellConsole(const std::string& text) { (void)text; }
};

}  // namespace platform
