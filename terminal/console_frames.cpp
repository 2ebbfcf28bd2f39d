#include "terminal/console_frames.h"

#include <charconv>

namespace terminal {
namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

uint32_t GetU(std::string_view b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

bool KnownType(char c) {
  for (char t : {'V', 'F', 'N', 'S', 'E', 'O', 'A', 'W', 'K', 'Q'})
    if (c == t) return true;
  return false;
}

bool ToInt(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string EncodeConsoleMessage(ConsoleMessage type, std::string_view payload) {
  std::string out(1, static_cast<char>(type));
  PutU32(out, static_cast<uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

std::string EncodeVersion(int protocol) {
  return EncodeConsoleMessage(ConsoleMessage::kVersion, std::to_string(protocol));
}

int DecodeVersion(std::string_view payload) {
  int v = -1;
  return ToInt(payload, v) && v >= 0 ? v : -1;
}

std::string VersionMismatch(int theirs, const char* ourEnd, const char* theirEnd) {
  if (theirs == kConsoleProtocol) return {};
  const std::string ours = std::to_string(kConsoleProtocol);
  if (theirs > kConsoleProtocol)
    return std::string(theirEnd) + " speaks console protocol " + std::to_string(theirs) + ", " + ourEnd +
           " only " + ours + ": upgrade " + ourEnd + ".";
  return std::string(theirEnd) + " speaks an older console protocol (" +
         (theirs < 0 ? std::string("from before versions") : std::to_string(theirs)) + "), " + ourEnd + " " + ours +
         ": upgrade " + theirEnd + ".";
}

std::string EncodeWindow(int rows, int cols) {
  std::string p;
  for (int v : {rows, cols}) {
    p += static_cast<char>(v & 0xff);
    p += static_cast<char>((v >> 8) & 0xff);
  }
  return EncodeConsoleMessage(ConsoleMessage::kWindow, p);
}

bool DecodeWindow(std::string_view payload, int& rows, int& cols) {
  if (payload.size() != 4) return false;
  rows = static_cast<int>(GetU(payload, 0, 2));
  cols = static_cast<int>(GetU(payload, 2, 2));
  return true;
}

std::string EncodeStatus(const ConsoleStatus& s) {
  std::string caller = s.caller, bbs = s.bbs;
  for (std::string* text : {&caller, &bbs})
    for (char& c : *text)
      if (c == '\t' || c == '\n') c = ' ';
  return EncodeConsoleMessage(ConsoleMessage::kStatus, std::to_string(s.node) + '\t' + caller + '\t' +
                                                           std::to_string(s.minutesLeft) + '\t' + s.since +
                                                           (bbs.empty() ? "" : '\t' + bbs));
}

bool DecodeStatus(std::string_view p, ConsoleStatus& s) {
  std::string_view field[4];
  for (int i = 0; i < 3; ++i) {
    const size_t tab = p.find('\t');
    if (tab == std::string_view::npos) return false;
    field[i] = p.substr(0, tab);
    p.remove_prefix(tab + 1);
  }
  const size_t tab = p.find('\t');
  field[3] = p.substr(0, tab);
  s.bbs = tab == std::string_view::npos ? "" : std::string(p.substr(tab + 1));
  s.caller = std::string(field[1]);
  s.since = std::string(field[3]);
  return ToInt(field[0], s.node) && ToInt(field[2], s.minutesLeft);
}

void ConsoleReader::Feed(std::string_view bytes) {
  if (broken_) return;
  if (at_ > 0 && at_ >= buffer_.size() / 2) {  // what was read goes now and then, not at every message
    buffer_.erase(0, at_);
    at_ = 0;
  }
  buffer_.append(bytes);
}

bool ConsoleReader::Next(ConsoleMessage& type, std::string& payload) {
  const size_t left = buffer_.size() - at_;
  if (broken_ || left < 5) return false;
  const uint32_t length = GetU(buffer_, at_ + 1, 4);
  if (!KnownType(buffer_[at_]) || length > kMaxPayload) {
    broken_ = true;
    buffer_.clear();
    at_ = 0;
    return false;
  }
  if (left < 5 + static_cast<size_t>(length)) return false;
  type = static_cast<ConsoleMessage>(buffer_[at_]);
  payload.assign(buffer_, at_ + 5, length);
  at_ += 5 + static_cast<size_t>(length);
  if (at_ == buffer_.size()) buffer_.clear(), at_ = 0;
  return true;
}

}  // namespace terminal
