#include "platform/local_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "platform/raw_mode.h"
#include "platform/terminfo_lookup.h"
#include "platform/write_all.h"

namespace platform {

struct LocalTerminal::Saved {
  termios found{};
  std::string enter;  // into the door's screen
  std::string leave;  // back to the sysop's
};

namespace {

// Output processing as found: the sysop's terminal paints as it always does.
void DoorMode(termios& t) { MakeRaw(t, kRawKeepFraming | kRawKeepOutput | kRawKeepBreak); }

// The last-resort restore: only what a signal handler may touch.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr size_t kLeaveMax = 256;
// All zero, so it sits in .bss and costs a node no page until armed; fd is
// read only while armed.
struct FatalRestore {
  int fd = 0;
  termios found{};
  char leave[kLeaveMax] = {};
  size_t leaveLength = 0;
  struct sigaction previous[std::size(kFatalSignals)] = {};
  const void* owner = nullptr;
  bool installed = false;
};
FatalRestore gRestore;
volatile sig_atomic_t gArmed = 0;
// A socket of the door's to remove, null when none: a copy of its own, swapped
// in whole, so the handler reads the old name or the new, never half of one;
// on the heap, as a buffer for the longest path would be a page of .bss.
constexpr size_t kUnlinkPathMax = 4096;
std::atomic<char*> gUnlinkPath{nullptr};
static_assert(std::atomic<char*>::is_always_lock_free);

extern "C" void OnFatalSignal(int sig) {
  if (gArmed) {
    gArmed = 0;
    tcsetattr(gRestore.fd, TCSANOW, &gRestore.found);
    [[maybe_unused]] ssize_t n = write(gRestore.fd, gRestore.leave, gRestore.leaveLength);
  }
  if (const char* path = gUnlinkPath.load()) unlink(path);
  // The disposition found before ours (the default one, as a rule) ends the process.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &gRestore.previous[i], nullptr);
  raise(sig);
}

void InstallHandlers() {
  if (gRestore.installed) return;
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &sa, &gRestore.previous[i]);
  gRestore.installed = true;
}

void RemoveHandlersIfUnused() {
  if (!gRestore.installed || gRestore.owner != nullptr || gUnlinkPath.load() != nullptr) return;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &gRestore.previous[i], nullptr);
  gRestore.installed = false;
}

void InstallFatalRestore(const void* owner, int fd, const termios& found, const std::string& leave) {
  gArmed = 0;
  gRestore.fd = fd;
  gRestore.found = found;
  gRestore.leaveLength = std::min(leave.size(), kLeaveMax);
  std::memcpy(gRestore.leave, leave.data(), gRestore.leaveLength);
  InstallHandlers();
  gRestore.owner = owner;
}

void RemoveFatalRestore(const void* owner) {
  if (gRestore.owner != owner) return;
  gArmed = 0;
  gRestore.owner = nullptr;
  RemoveHandlersIfUnused();
}

void SetNonBlocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

}  // namespace

void RemoveOnFatalSignal(const std::string& path) {
  if (path.size() >= kUnlinkPathMax) return;
  char* copy = nullptr;
  if (!path.empty()) {
    copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);  // with its NUL
  }
  delete[] gUnlinkPath.exchange(copy);
  if (copy == nullptr) {
    RemoveHandlersIfUnused();
    return;
  }
  InstallHandlers();
}

std::unique_ptr<LocalTerminal> LocalTerminal::Adopt(int fd) {
  termios t{};
  if (fd < 0) return nullptr;
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<LocalTerminal>(new LocalTerminal(fd));
}

LocalTerminal::LocalTerminal(int fd) : fd_(fd), saved_(std::make_unique<Saved>()) {
  tcgetattr(fd_, &saved_->found);
  // The keypad's transmit mode, when the terminal's entry names it.
  std::string keypadOn, keypadOff;
  if (std::optional<terminal::TerminfoEntry> entry = SysopTerminfo()) {
    keypadOn = entry->String("smkx").value_or("");
    keypadOff = entry->String("rmkx").value_or("");
  }
  // The cursor stays hidden until the display's first paint places it.
  saved_->enter = "\x1b[?1049h" + keypadOn + "\x1b[?25l";
  saved_->leave = "\x1b[0m\x1b[?25h" + keypadOff + "\x1b[?1049l";
  InstallFatalRestore(this, fd_, saved_->found, saved_->leave);
  suspended_ = true;
  Resume();
  generation_ = 0;
}

LocalTerminal::~LocalTerminal() {
  if (!suspended_) Suspend();
  RemoveFatalRestore(this);
  close(fd_);
}

// Someone made the descriptor non-blocking; a terminal that takes nothing for
// seconds loses the rest rather than hanging the door, and one gone (EIO after
// a hang-up) leaves nothing to show on.
void LocalTerminal::WriteAll(std::string_view bytes) { (void)platform::WriteAll(fd_, bytes, 5000); }

// Full (EAGAIN) or gone: the rest is dropped.
bool LocalTerminal::WriteNow(std::string_view bytes) { return platform::WriteAll(fd_, bytes, 0) == 0; }

bool LocalTerminal::Size(int& rows, int& cols) const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

void LocalTerminal::Suspend() {
  if (suspended_) return;
  gArmed = 0;
  WriteAll(saved_->leave);
  tcsetattr(fd_, TCSADRAIN, &saved_->found);
  SetNonBlocking(fd_, false);  // the sysop's shell gets its terminal as a terminal is
  suspended_ = true;
}

void LocalTerminal::Resume() {
  if (!suspended_) return;
  termios door = saved_->found;
  DoorMode(door);
  tcsetattr(fd_, TCSANOW, &door);
  WriteAll(saved_->enter);
  SetNonBlocking(fd_, true);  // painting never waits for the sysop's terminal
  suspended_ = false;
  ++generation_;
  gArmed = 1;
}

}  // namespace platform
