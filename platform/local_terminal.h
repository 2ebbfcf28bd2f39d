// The sysop's terminal (the controlling tty), owned for the door's run:
// found state saved at open, put in the door's mode (raw keys, the door's
// screen), and given back exactly as found on Suspend and on destruction,
// whatever ends the program: a fatal signal (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE) restores it before the default action runs. The door's mode:
// keys raw (no echo, no line editing, Ctrl-C a key, reads never wait),
// output processing as found, the alternate screen, keypad transmit mode,
// writes that never wait (the descriptor is non-blocking while in the door's
// mode and blocking again for the sysop's shell).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class LocalTerminal {
 public:
  // Owns an open terminal descriptor (the controlling terminal once the
  // door has it, platform/terminal_claim.h; a pty in tests) and puts it in
  // the door's mode; nullptr, and the descriptor closed, when it is not a
  // terminal.
  static std::unique_ptr<LocalTerminal> Adopt(int fd);
  ~LocalTerminal();
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;

  int Fd() const { return fd_; }
  // Writes all bytes (retrying short writes and EINTR, waiting at most a few
  // seconds for a terminal that takes nothing).
  void WriteAll(std::string_view bytes);
  // Writes what the terminal takes now; false when some was dropped.
  bool WriteNow(std::string_view bytes);
  // Rows and columns now; false when unknown.
  bool Size(int& rows, int& cols) const;

  // Back to the mode found (for the sysop's shell), and into the door's again.
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_; }
  // Changes at every Resume: what the terminal showed is gone, so a
  // display seeing a new value paints in full.
  unsigned Generation() const { return generation_; }

 private:
  explicit LocalTerminal(int fd);
  struct Saved;
  int fd_ = -1;
  bool suspended_ = false;
  unsigned generation_ = 0;
  std::unique_ptr<Saved> saved_;
};

// A fatal signal also removes this file (the console's socket); an empty
// path forgets it. Async-signal-safe use only: the name is copied now.
void RemoveOnFatalSignal(const std::string& path);

}  // namespace platform
