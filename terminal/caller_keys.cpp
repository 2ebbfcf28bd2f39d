#include "terminal/caller_keys.h"

#include <algorithm>

namespace terminal {
namespace {

// Times are sums of doubles: a gap of exactly a quiet time must count.
constexpr double kSlack = 1e-9;

}  // namespace

class CallerKeys::Sink : public EscapeHandler {
 public:
  Sink(std::string& out, bool& afterCr) : out_(out), afterCr_(afterCr) {}

  void Text(std::string_view run) override {
    out_ += run;
    afterCr_ = false;
  }
  void Control(uint8_t byte) override {
    const bool pairEnd = afterCr_ && (byte == '\n' || byte == 0);
    afterCr_ = byte == '\r';
    if (pairEnd) return;
    out_ += static_cast<char>(byte == '\n' ? '\r' : byte);
  }
  void Escape(const EscapeSequence&) override { afterCr_ = false; }
  void Csi(const EscapeSequence&) override { afterCr_ = false; }

 private:
  std::string& out_;
  bool& afterCr_;
};

void CallerKeys::Resolve(std::string& out, double now) {
  if (!parser_.InSequence()) return;
  const double quiet = now - lastByte_ + kSlack;
  if (parser_.AfterLoneEsc()) {
    if (quiet < kEscQuiet) return;
    out += '\x1b';
    afterCr_ = false;
  } else if (quiet < kSequenceQuiet) {
    return;
  }
  parser_.Reset();
}

std::string CallerKeys::Feed(std::string_view bytes, double now) {
  std::string out;
  Resolve(out, now);
  if (bytes.empty()) return out;
  Sink sink(out, afterCr_);
  parser_.Feed(bytes, sink);
  lastByte_ = now;
  return out;
}

std::string CallerKeys::Poll(double now) {
  std::string out;
  Resolve(out, now);
  return out;
}

double CallerKeys::WaitHint(double now) const {
  if (!parser_.AfterLoneEsc()) return -1;
  return std::max(0.0, kEscQuiet - (now - lastByte_));
}

}  // namespace terminal
