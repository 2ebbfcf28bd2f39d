#include "platform/linux_keyboard.h"

#include "platform/monotonic.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <optional>

#include "platform/terminfo_lookup.h"

namespace platform {

LinuxKeyboard::LinuxKeyboard(int fd, const terminal::KeyTable& table, double quietSeconds)
    : fd_(fd), gone_(fd < 0), decoder_(table), quietSeconds_(quietSeconds) {}

void LinuxKeyboard::WaitSaw(int fd, bool readyOrGone) {
  quietSince_ = !gone_ && fd == fd_ && !readyOrGone ? MonotonicSeconds() : -1;
}

terminal::KeyTable LinuxKeyboard::TerminalKeyTable() {
  std::map<std::string, std::string> found;
  if (std::optional<terminal::TerminfoEntry> entry = SysopTerminfo()) {
    for (const terminal::TerminfoKey& k : terminal::TerminfoKeys())
      if (std::optional<std::string> s = entry->String(k.capability)) found[k.capability] = *s;
  }
  return terminal::MakeKeyTable(found);
}

std::string LinuxKeyboard::ReadKey() {
  double now = MonotonicSeconds();
  std::string key = decoder_.Next(now);
  if (!key.empty() || gone_ || decoder_.Room() == 0) return key;
  if (quietSince_ >= 0 && now - quietSince_ < quietSeconds_) return {};  // the last wait saw nothing
  pollfd p{fd_, POLLIN, 0};
  ++polls_;
  if (poll(&p, 1, 0) <= 0) return {};
  if (p.revents & POLLNVAL) {
    gone_ = true;
    return {};
  }
  char buf[terminal::KeyDecoder::kCapacity];
  ssize_t n = read(fd_, buf, decoder_.Room());
  if (n > 0) {
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), now);
  } else if ((n == 0 && (p.revents & POLLHUP)) ||
             (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
    gone_ = true;  // hung up (EOF or EIO): stop offering the descriptor to poll
  }
  return decoder_.Next(now);
}

double LinuxKeyboard::WaitHint() const { return decoder_.WaitHint(MonotonicSeconds()); }

}  // namespace platform
