#include "platform/linux_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "platform/wake_pipe.h"

namespace platform {
namespace {

constexpr int kSignals[] = {SIGHUP, SIGTERM, SIGWINCH, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// A descriptor left out of one wait (it hung up) caps that wait, so a line
// reopened on the same number is heard again soon.
constexpr int kLeftOutWaitMs = 1000;
// A short wait leaves the signal pipe out of its poll: a signal during the
// poll ends it at once (poll is never restarted), one that lands just before
// it is seen when it ends, and its byte stays for the next longer wait, which
// it ends at once.
constexpr int kShortWaitMs = static_cast<int>(kShortWaitSeconds * 1000);
constexpr double kLongestWaitMs = 86400.0 * 1000;

volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gWakeFd = -1;
bool gInstalled = false;
LinuxWaiter* gWaiter = nullptr;
WakePipe gPipe;
struct sigaction gSaved[kSignalCount];
sigset_t gSavedMask;

extern "C" void OnSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGHUP || sig == SIGTERM) gStop = 1;
  WakePipe::Wake(gWakeFd);
  errno = savedErrno;
}

}  // namespace

LinuxWaiter::LinuxWaiter(WaitedLine& line, Keyboard& keyboard) : line_(line), keyboard_(keyboard) {
  if (gInstalled) throw std::logic_error("a LinuxWaiter already owns the signals");
  if (!gPipe.Open()) {
    throw std::system_error(errno, std::generic_category(), "self-pipe");
  }
  gInstalled = true;
  gWaiter = this;
  gStop = 0;
  gWakeFd = gPipe.WriteFd();

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = 0;  // no SA_RESTART: a signal ends the poll
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction act = sa;
    if (kSignals[i] == SIGPIPE) act.sa_handler = SIG_IGN;
    sigaction(kSignals[i], &act, &gSaved[i]);
  }
  // A mask inherited from the BBS must not keep the hang-up away.
  sigset_t ours;
  sigemptyset(&ours);
  for (int s : kSignals) sigaddset(&ours, s);
  sigprocmask(SIG_UNBLOCK, &ours, &gSavedMask);
}

LinuxWaiter::~LinuxWaiter() {
  sigprocmask(SIG_SETMASK, &gSavedMask, nullptr);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gSaved[i], nullptr);
  gWakeFd = -1;
  gPipe.Close();
  gInstalled = false;
  gWaiter = nullptr;
}

bool LinuxWaiter::StopRequested() { return gStop != 0; }

void LinuxWaiter::WaitForInput(double maxSeconds) {
  if (gStop) return;  // the door is about to end: nothing to wait for
  // Bytes the line already holds do not make its descriptor readable.
  if (line_.DataWaiting()) return;
  // The vectors are members, so a wait allocates nothing once they have grown.
  std::vector<pollfd>& fds = pollFds_;
  fds.clear();
  fds.push_back({gPipe.ReadFd(), POLLIN, 0});
  // Asked every time: the line's descriptor changes when it is reopened.
  const int watched[2] = {line_.PollFd(), keyboard_.PollFd()};
  int slot[2] = {-1, -1};
  bool leftOut = false;
  for (int i = 0; i < 2; ++i) {
    if (watched[i] >= 0 && watched[i] == hungFd_[i]) {
      leftOut = true;
    } else if (watched[i] >= 0) {
      slot[i] = static_cast<int>(fds.size());
      fds.push_back({watched[i], POLLIN, 0});
    }
    hungFd_[i] = -1;
  }
  std::vector<size_t>& ends = ends_;
  const size_t first = fds.size();
  maxSeconds = WatchSources(fds, maxSeconds, ends);

  double ms = maxSeconds > 0 ? std::ceil(maxSeconds * 1000) : 0;
  int timeout = static_cast<int>(ms < kLongestWaitMs ? ms : kLongestWaitMs);
  if (leftOut && timeout > kLeftOutWaitMs) timeout = kLeftOutWaitMs;

  if (timeout <= kShortWaitMs) fds[0].fd = -1;  // poll skips it
  int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
  // Also after EINTR: the handler's byte is stale now. A byte written after
  // the poll returned stays for the next wait, which it ends at once.
  if (ready < 0 || (fds[0].revents & POLLIN) != 0) gPipe.Drain();
  // What the wait saw of the line and the keyboard: quiet, or not known to be.
  bool busy[2];
  for (int i = 0; i < 2; ++i) busy[i] = slot[i] < 0 || ready < 0 || fds[static_cast<size_t>(slot[i])].revents != 0;
  line_.WaitSaw(slot[0] >= 0 ? watched[0] : -1, busy[0]);
  keyboard_.WaitSaw(slot[1] >= 0 ? watched[1] : -1, busy[1]);
  if (ready > 0) {
    for (int i = 0; i < 2; ++i) {
      if (slot[i] >= 0 && (fds[slot[i]].revents & (POLLHUP | POLLERR | POLLNVAL))) hungFd_[i] = watched[i];
    }
  }
  TellSources(fds, first, ready, ends);
}

double LinuxWaiter::WatchSources(std::vector<pollfd>& fds, double maxSeconds, std::vector<size_t>& ends) {
  watched_.clear();
  ends.clear();  // where each source's descriptors end in watched_
  for (WaitSource* source : sources_) {
    source->Watch(watched_, maxSeconds);
    ends.push_back(watched_.size());
  }
  for (const WaitFd& w : watched_)
    fds.push_back({w.fd, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
  return maxSeconds;
}

void LinuxWaiter::TellSources(const std::vector<pollfd>& fds, size_t first, int ready,
                              const std::vector<size_t>& ends) {
  for (size_t i = 0; i < watched_.size(); ++i) {
    const short r = ready > 0 ? fds[first + i].revents : 0;
    watched_[i].ready = (r & (POLLIN | POLLOUT)) != 0;
    watched_[i].hungUp = (r & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  size_t from = 0;
  for (size_t s = 0; s < sources_.size(); ++s) {
    if (sources_.size() == 1) {
      sources_[s]->Ready(watched_);
      break;
    }
    mine_.assign(watched_.begin() + static_cast<long>(from), watched_.begin() + static_cast<long>(ends[s]));
    from = ends[s];
    sources_[s]->Ready(mine_);
  }
}

short LinuxWaiter::Held(int fd, double seconds, bool forSysop, bool& sysop) {
  for (WaitSource* source : sources_) source->Held();
  std::vector<pollfd> fds{{fd, POLLOUT, 0}, {gPipe.ReadFd(), POLLIN, 0}};
  const int keyboard = keyboard_.PollFd();
  const bool watchKeyboard = forSysop && keyboard >= 0 && keyboard != hungFd_[1];
  if (watchKeyboard) fds.push_back({keyboard, POLLIN, 0});
  std::vector<size_t> ends;
  const size_t first = fds.size();
  double bound = WatchSources(fds, seconds, ends);
  if (bound <= 0) {
    sysop = true;  // a console's key waits already
    if (!forSysop) bound = seconds;
  }
  const double ms = bound > 0 ? std::ceil(bound * 1000) : 0;
  const int ready =
      poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(ms < kLongestWaitMs ? ms : kLongestWaitMs));
  // The wake-up byte is left for the send's own TakeSignalWake.
  TellSources(fds, first, ready, ends);
  if (ready > 0 && watchKeyboard) {
    if (fds[2].revents & POLLIN) sysop = true;
    if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) hungFd_[1] = keyboard;  // left out from now on
  }
  return ready > 0 ? fds[0].revents : 0;
}

}  // namespace platform

namespace platform {

int SignalWakeFd() { return gInstalled ? gPipe.ReadFd() : -1; }

bool TakeSignalWake() {
  if (gInstalled) gPipe.Drain();
  return gStop != 0;
}

short WaitToSend(int fd, double seconds, bool forSysop, bool& sysop) {
  if (gWaiter != nullptr) return gWaiter->Held(fd, seconds, forSysop, sysop);
  pollfd w[2] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int ready = poll(w, w[1].fd >= 0 ? 2 : 1, static_cast<int>(std::ceil(seconds * 1000.0)));
  return ready > 0 ? w[0].revents : 0;
}

}  // namespace platform
