// Whether the door's controlling terminal is the sysop's local screen,
// decided once, from the line actually opened: right after the line's first
// open, or, when no line was tried before the screen or the keyboard is
// first needed (a local visit, or an ending before a drop file named a
// line), then. Nothing is written to or set on the terminal before that.
//
// The terminal is the caller's, and the node headless, when the line is the
// same device (st_rdev) or the same file as the controlling terminal,
// standard input or standard output; also when the line could not be opened
// (a visit meant for a caller, whose terminal that may well be). A terminal
// is the local screen of one node at a time: the first to take it holds it
// (a claim that dies with the process) and every other node runs headless,
// never touching it. Without a controlling terminal the node is headless.
#pragma once

#include <functional>
#include <memory>

#include "platform/local_terminal.h"

namespace platform {

class TerminalClaim {
 public:
  // taken: told once, when the terminal becomes this node's screen;
  // released: told when it stops being so before the end (every reference
  // to the terminal must go).
  TerminalClaim(std::function<void(LocalTerminal&)> taken, std::function<void()> released = nullptr);
  ~TerminalClaim();
  TerminalClaim(const TerminalClaim&) = delete;
  TerminalClaim& operator=(const TerminalClaim&) = delete;

  // The line's descriptors after its first open; -1, -1 when it failed. A
  // line that is the door's own terminal wins even over a terminal taken
  // before it was tried: the terminal goes back and the node is headless.
  void LineOpened(int in, int out);
  // The sysop's terminal, or nullptr when this node has none; decides now,
  // as for no line, when nothing has decided yet.
  LocalTerminal* Get();
  // What Get would give, without deciding.
  LocalTerminal* Peek() const { return terminal_.get(); }
  bool Decided() const { return decided_; }

 private:
  void Take();
  void Release();

  std::function<void(LocalTerminal&)> taken_;
  std::function<void()> released_;
  bool decided_ = false;
  int lock_ = -1;  // held while the terminal is ours
  std::unique_ptr<LocalTerminal> terminal_;
};

}  // namespace platform
