// The sysop's keyboard on Linux: key bytes read from the sysop's terminal
// without waiting and decoded into the door's key codes. The terminal's mode
// belongs to LocalTerminal; this only reads, never changes a setting of the
// descriptor. Once the terminal hangs up the keyboard goes quiet (PollFd -1).
// Without a terminal (fd -1) it never has a key.
#pragma once

#include <string>

#include "terminal/key_decoder.h"
#include "platform/keyboard.h"

namespace platform {

class LinuxKeyboard : public Keyboard {
 public:
  // How long after a wait that saw the terminal quiet ReadKey asks the
  // kernel nothing: an idle wake of a node with a terminal is its wait alone.
  static constexpr double kQuietSeconds = 0.01;

  // Reads fd (not owned), decoding with table.
  LinuxKeyboard(int fd, const terminal::KeyTable& table, double quietSeconds = kQuietSeconds);
  // The sysop's terminal's key strings (terminfo for TERM) before the fallbacks.
  static terminal::KeyTable TerminalKeyTable();

  std::string ReadKey() override;
  int PollFd() const override { return gone_ ? -1 : fd_; }
  double WaitHint() const override;
  void WaitSaw(int fd, bool readyOrGone) override;
  // How often the terminal was asked whether a byte waits.
  unsigned long Polls() const { return polls_; }

 private:
  int fd_;
  bool gone_;
  terminal::KeyDecoder decoder_;
  double quietSince_ = -1;  // when the last wait saw fd_ quiet (monotonic), -1 when it did not
  double quietSeconds_;
  unsigned long polls_ = 0;
};

}  // namespace platform
