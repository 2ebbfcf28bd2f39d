#include "terminal/rlogin.h"

namespace terminal {
namespace {

constexpr uint8_t kMagic[] = {0xFF, 0xFF, 0x73, 0x73};
constexpr size_t kMagicSize = sizeof kMagic;

}  // namespace

std::string RloginHandshake::TerminalType() const { return terminal.substr(0, terminal.find('/')); }

size_t RloginHandshakeReader::Feed(std::string_view bytes) {
  size_t taken = 0;
  while (taken < bytes.size() && status_ == Status::kIncomplete) {
    const char c = bytes[taken++];
    if (field_ < 0) {
      if (c != '\0') status_ = Status::kBad;
      field_ = 0;
      continue;
    }
    std::string& text = field_ == 0 ? handshake_.clientUser
                        : field_ == 1 ? handshake_.serverUser
                                      : handshake_.terminal;
    if (c == '\0') {
      if (++field_ == 3) status_ = Status::kComplete;
    } else if (text.size() == kMaxField) {
      status_ = Status::kBad;
    } else {
      text += c;
    }
  }
  return taken;
}

std::string RloginWindowFilter::Decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + count_);
  for (char c : bytes) Take(static_cast<uint8_t>(c), out);
  return out;
}

void RloginWindowFilter::Take(uint8_t byte, std::string& out) {
  if (count_ == 0 && byte != kMagic[0]) {
    out += static_cast<char>(byte);
    return;
  }
  held_[count_++] = byte;
  if (count_ <= kMagicSize) {
    if (held_[count_ - 1] == kMagic[count_ - 1]) return;
    // Not a report after all: its first byte is the caller's, and what
    // follows may begin one itself (FF FF FF 73 73 ...).
    uint8_t rest[kMagicSize];
    const size_t n = count_ - 1;
    for (size_t i = 0; i < n; ++i) rest[i] = held_[i + 1];
    out += static_cast<char>(held_[0]);
    count_ = 0;
    for (size_t i = 0; i < n; ++i) Take(rest[i], out);
    return;
  }
  if (count_ < kReportSize) return;
  rows_ = held_[4] << 8 | held_[5];
  columns_ = held_[6] << 8 | held_[7];
  count_ = 0;
}

}  // namespace terminal
