// Waiting for something to do: blocks in poll on the serial line, the sysop's
// keyboard and a self-pipe that the signal handlers write, until one is
// ready or the deadline passes. Owns the process's SIGHUP, SIGTERM, SIGWINCH
// and SIGPIPE dispositions while it lives and puts the ones found back when
// it goes. SIGHUP and SIGTERM ask the door to stop (StopRequested stays
// true); SIGWINCH only wakes the wait, so the display repaints on the next
// Present; SIGPIPE is ignored, a write to a closed line failing with EPIPE
// instead. A line or keyboard that has hung up reports ready for ever: one
// wait returns at once so the door can notice, the next leaves that
// descriptor out, so a hung-up line never turns waiting into a spin. Sources
// added (not owned) have their descriptors in the same poll and are told
// what was found after it.
#pragma once

#include <poll.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/waited_line.h"
#include "platform/waiter.h"

namespace platform {

class LinuxWaiter : public Waiter {
 public:
  // One at a time per process (the signal handlers are process-wide).
  LinuxWaiter(WaitedLine& line, Keyboard& keyboard);
  ~LinuxWaiter() override;
  LinuxWaiter(const LinuxWaiter&) = delete;
  LinuxWaiter& operator=(const LinuxWaiter&) = delete;

  // Returns early on input or a signal; at once when the line already holds
  // a byte (its descriptor would not show it) or a stop was requested.
  void WaitForInput(double maxSeconds) override;
  bool StopRequested() override;
  // The source must outlive the waiter or be removed first.
  void AddSource(WaitSource* source) { sources_.push_back(source); }
  // A wait while a send is held: see WaitToSend.
  short Held(int fd, double seconds, bool forSysop, bool& sysop);

 private:
  // The sources' descriptors appended to fds (from `first` on); returns the
  // wait's bound as they asked it.
  double WatchSources(std::vector<pollfd>& fds, double maxSeconds, std::vector<size_t>& ends);
  void TellSources(const std::vector<pollfd>& fds, size_t first, int ready, const std::vector<size_t>& ends);
  WaitedLine& line_;
  Keyboard& keyboard_;
  std::vector<WaitSource*> sources_;
  std::vector<WaitFd> watched_;  // the sources' descriptors of the wait under way
  std::vector<size_t> ends_;     // where each source's descriptors end in watched_
  std::vector<WaitFd> mine_;     // one source's part of watched_, when there are several
  std::vector<pollfd> pollFds_;
  int hungFd_[2] = {-1, -1};  // line, keyboard descriptors that reported a hang-up last time
};

}  // namespace platform

namespace platform {

// For a send blocked elsewhere in the platform: a descriptor that turns
// readable when SIGHUP, SIGTERM or SIGWINCH arrives (-1 while no waiter
// lives), and, emptying it, whether a stop (SIGHUP, SIGTERM) was asked.
int SignalWakeFd();
bool TakeSignalWake();

// For a send held back elsewhere in the platform: waits up to seconds for
// fd to take bytes, a signal (SignalWakeFd), or the sysop, serving the
// waiter's sources meanwhile as its own wait does (a console attaches, is
// shown the screen, its keys are read), so a caller's flow control never
// holds the sysop. Returns what poll found on fd (0 at the deadline or a
// signal); sysop is set when a sysop's key waits for the door (the local
// keyboard's, or a console's), and with forSysop the wait ends then, so the
// send can give the door back its turn. Without a waiter, fd and signals
// alone.
short WaitToSend(int fd, double seconds, bool forSysop, bool& sysop);

}  // namespace platform
