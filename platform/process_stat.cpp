#include "platform/process_stat.h"

namespace platform {
namespace {

class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}

  bool Space() {
    const size_t start = pos_;
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) ++pos_;
    return pos_ > start;
  }
  bool Char(char& out) {
    if (pos_ >= text_.size()) return false;
    out = text_[pos_++];
    return true;
  }
  bool Unsigned(uint64_t& out) {
    const size_t start = pos_;
    out = 0;
    for (; pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; ++pos_) {
      const unsigned digit = static_cast<unsigned>(text_[pos_] - '0');
      if (out > (UINT64_MAX - digit) / 10) return false;
      out = out * 10 + digit;
    }
    return pos_ > start;
  }
  bool Signed(int64_t& out) {
    const bool negative = pos_ < text_.size() && text_[pos_] == '-';
    if (negative) ++pos_;
    uint64_t magnitude = 0;
    if (!Unsigned(magnitude) || magnitude > uint64_t{INT64_MAX}) return false;
    out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<ProcessStat> ParseProcessStat(std::string_view line) {
  const size_t close = line.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  Fields in(line.substr(close + 1));
  ProcessStat s;
  if (in.Space() && in.Char(s.state) && in.Space() && in.Signed(s.parent) && in.Space() && in.Signed(s.processGroup) &&
      in.Space() && in.Signed(s.session) && in.Space() && in.Unsigned(s.ttyNr))
    return s;
  return std::nullopt;
}

}  // namespace platform
