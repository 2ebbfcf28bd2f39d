#include "platform/local_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace platform {

struct LocalTerminal::Saved {
  termios found{};
  std::string enter;  // into the door's screen
  std::string leave;  // back to the sysop's
};

namespace {

// Keypad transmit mode strings of the terminal on fd, empty when unknown.
void KeypadStrings(int fd, std::string& on, std::string& off);

// Whether the caller's line is on standard input or output and that is the
// controlling terminal itself. (An fstat of /dev/tty names /dev/tty, not the
// device behind it, so the test is whose controlling terminal fd 0 or 1 is.)
bool IsCallersLine() {
  bool stdioLine = false;
  for (char n = '1'; n <= '4'; ++n) {
    const std::string name = std::string("JAMBIX_COM") + n;
    const char* value = std::getenv(name.c_str());
    if (value != nullptr && std::strcmp(value, "stdio") == 0) stdioLine = true;
  }
  if (!stdioLine) return false;
  const pid_t session = getsid(0);
  for (int fd : {0, 1})
    if (isatty(fd) && tcgetsid(fd) == session) return true;
  return false;
}

void DoorMode(termios& t) {
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// The last-resort restore: only what a signal handler may touch.
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr size_t kLeaveMax = 256;
struct FatalRestore {
  int fd = -1;
  termios found{};
  char leave[kLeaveMax] = {};
  size_t leaveLength = 0;
  struct sigaction previous[std::size(kFatalSignals)] = {};
  const void* owner = nullptr;
};
FatalRestore gRestore;
volatile sig_atomic_t gArmed = 0;

extern "C" void OnFatalSignal(int sig) {
  if (gArmed) {
    gArmed = 0;
    tcsetattr(gRestore.fd, TCSANOW, &gRestore.found);
    [[maybe_unused]] ssize_t n = write(gRestore.fd, gRestore.leave, gRestore.leaveLength);
  }
  // The disposition found before ours (the default one, as a rule) ends the process.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == sig) sigaction(sig, &gRestore.previous[i], nullptr);
  raise(sig);
}

void InstallFatalRestore(const void* owner, int fd, const termios& found, const std::string& leave) {
  gArmed = 0;
  gRestore.fd = fd;
  gRestore.found = found;
  gRestore.leaveLength = std::min(leave.size(), kLeaveMax);
  std::memcpy(gRestore.leave, leave.data(), gRestore.leaveLength);
  if (gRestore.owner == nullptr) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
      sigaction(kFatalSignals[i], &sa, &gRestore.previous[i]);
  }
  gRestore.owner = owner;
}

void RemoveFatalRestore(const void* owner) {
  if (gRestore.owner != owner) return;
  gArmed = 0;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &gRestore.previous[i], nullptr);
  gRestore.owner = nullptr;
}

}  // namespace

std::unique_ptr<LocalTerminal> LocalTerminal::Open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (IsCallersLine()) {  // the door's terminal is the caller's: headless
    close(fd);
    return nullptr;
  }
  return Adopt(fd);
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
  std::string keypadOn, keypadOff;
  KeypadStrings(fd_, keypadOn, keypadOff);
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

void LocalTerminal::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // Someone made the descriptor non-blocking; a terminal that takes
      // nothing for seconds loses the rest rather than hanging the door.
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 5000) > 0) continue;
    }
    return;  // the terminal is gone (EIO after a hang-up): nothing to show on
  }
}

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
  suspended_ = true;
}

void LocalTerminal::Resume() {
  if (!suspended_) return;
  termios door = saved_->found;
  DoorMode(door);
  tcsetattr(fd_, TCSANOW, &door);
  WriteAll(saved_->enter);
  suspended_ = false;
  ++generation_;
  gArmed = 1;
}

}  // namespace platform

// Last in the file: the terminfo header defines macros named like ordinary
// words (lines, columns, tab ...).
#include <term.h>

namespace platform {
namespace {

void KeypadStrings(int fd, std::string& on, std::string& off) {
  if (cur_term == nullptr) {
    int err = 0;
    if (setupterm(nullptr, fd, &err) != 0) return;  // 0 is OK
  }
  auto get = [](const char* cap) {
    const char* s = tigetstr(cap);
    return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? std::string() : std::string(s);
  };
  on = get("smkx");
  off = get("rmkx");
}

}  // namespace
}  // namespace platform
