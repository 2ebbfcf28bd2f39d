#include "platform/terminal_claim.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_stat.h"

namespace platform {
namespace {

// The controlling terminal's device: from a standard descriptor that is it,
// else from the kernel's tty_nr (an fstat of /dev/tty names /dev/tty itself,
// not the device behind it).
bool ControllingDevice(dev_t& out) {
  const pid_t session = getsid(0);
  for (int fd : {0, 1, 2}) {
    struct stat st {};
    if (isatty(fd) && tcgetsid(fd) == session && fstat(fd, &st) == 0) {
      out = st.st_rdev;
      return true;
    }
  }
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // tty_nr is the seventh field: with the name at most 15 bytes and the ids
  // at most 7 digits it ends within the first 64 bytes, and nothing after the
  // name holds a ')'. A small buffer keeps this frame from deepening every
  // node's stack.
  char buf[256];
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return false;
  const std::optional<ProcessStat> stat = ParseProcessStat(std::string_view(buf, static_cast<size_t>(n)));
  if (!stat || stat->ttyNr == 0) return false;
  const uint64_t ttyNr = stat->ttyNr;
  out = makedev((ttyNr >> 8) & 0xfff, (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
  return true;
}

// A device by its number, a socket, pipe or file by its inode.
bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the line is the door's own terminal: the controlling terminal,
// standard input or standard output, whatever named it.
bool IsDoorsOwnTerminal(int in, int out) {
  std::vector<struct stat> own;
  dev_t tty = 0;
  if (ControllingDevice(tty)) {
    struct stat st {};
    st.st_mode = S_IFCHR;
    st.st_rdev = tty;
    own.push_back(st);
  }
  for (int fd : {0, 1}) {
    struct stat st {};
    if (fstat(fd, &st) == 0) own.push_back(st);
  }
  for (int fd : {in, out}) {
    struct stat line {};
    if (fstat(fd, &line) != 0) continue;
    // /dev/tty is the controlling terminal under a name of its own: its
    // fstat gives /dev/tty's number, never that of the device behind it.
    if (S_ISCHR(line.st_mode) && line.st_rdev == makedev(5, 0)) return true;
    for (const struct stat& mine : own)
      if (SameFile(line, mine)) return true;
  }
  return false;
}

// The claim on a terminal as a local screen: an abstract socket named for
// the device. The kernel drops the name with the last descriptor, so the
// claim dies with the process (no file to go stale); -1 when another holds it.
int ClaimDevice(dev_t tty) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const std::string name = "jambix-local-screen-" + std::to_string(major(tty)) + ":" + std::to_string(minor(tty));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path + 1, name.data(), name.size());  // sun_path[0] NUL: abstract
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(s, reinterpret_cast<const sockaddr*>(&a), size) != 0) {
    close(s);
    return -1;
  }
  return s;
}

}  // namespace

TerminalClaim::TerminalClaim(std::function<void(LocalTerminal&)> taken, std::function<void()> released)
    : taken_(std::move(taken)), released_(std::move(released)) {}

TerminalClaim::~TerminalClaim() { Release(); }

void TerminalClaim::Release() {
  terminal_.reset();  // given back before another node may take it
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

void TerminalClaim::LineOpened(int in, int out) {
  if (decided_) {
    if (terminal_ && in >= 0 && IsDoorsOwnTerminal(in, out)) {
      if (released_) released_();
      Release();
    }
    return;
  }
  decided_ = true;
  if (in < 0 || IsDoorsOwnTerminal(in, out)) return;  // the caller's terminal: headless
  Take();
}

LocalTerminal* TerminalClaim::Get() {
  if (!decided_) {
    decided_ = true;
    Take();
  }
  return terminal_.get();
}

void TerminalClaim::Take() {
  dev_t tty = 0;
  if (!ControllingDevice(tty)) return;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  lock_ = ClaimDevice(tty);
  if (lock_ < 0) {  // another node's screen: this one leaves it alone
    close(fd);
    return;
  }
  terminal_ = LocalTerminal::Adopt(fd);
  if (!terminal_) {
    close(lock_);
    lock_ = -1;
    return;
  }
  if (taken_) taken_(*terminal_);
}

}  // namespace platform
