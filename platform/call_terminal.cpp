#include "platform/call_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/raw_mode.h"
#include "platform/write_all.h"
#include "terminal/utf8_encoder.h"

namespace platform {
namespace {

constexpr char kQuitKey = 0x1d;  // Ctrl-]

// The device is non-blocking: a full one is waited on, never dropped from.
constexpr int kUntilRoom = -1;

// Gives a terminal's settings back when the call ends, however it ends.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    MakeRaw(raw);
    raw.c_cc[VMIN] = 1;  // each read follows a poll that saw a byte
    ok_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawMode() {
    if (ok_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  termios saved_{};
  bool ok_ = false;
};

}  // namespace

int RunCallTerminal(const std::string& devicePath, CallCharset doorCharset) {
  int dev = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (dev < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", devicePath.c_str(), std::strerror(errno));
    return 1;
  }
  int status = 0;
  {
    RawMode line(dev);
    RawMode term(STDIN_FILENO);
    if (!term.ok()) {
      std::fprintf(stderr, "standard input is not a terminal\n");
      close(dev);
      return 1;
    }
    terminal::Utf8Encoder toUtf8;
    auto shown = [&](std::string_view door) {
      return doorCharset == CallCharset::kCp437 ? toUtf8.Encode(door) : std::string(door);
    };
    char buf[4096];
    for (;;) {
      pollfd fds[2] = {{dev, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        status = 1;
        break;
      }
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(dev, buf, sizeof buf);
        if (n > 0) {
          if (WriteAll(STDOUT_FILENO, shown(std::string_view(buf, static_cast<size_t>(n))), kUntilRoom) != 0) break;
          continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;  // the door hung up
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        break;
      }
      if (fds[1].revents & POLLIN) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) break;
        std::string_view typed(buf, static_cast<size_t>(n));
        size_t quit = typed.find(kQuitKey);
        if (WriteAll(dev, typed.substr(0, quit), kUntilRoom) != 0) break;
        if (quit != std::string_view::npos) break;
      } else if (fds[1].revents & (POLLHUP | POLLERR)) {
        break;
      }
    }
    (void)WriteAll(STDOUT_FILENO, "\x1b[0m\r\n", kUntilRoom);
  }
  close(dev);
  return status;
}

}  // namespace platform
