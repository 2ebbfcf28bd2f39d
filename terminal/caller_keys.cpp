#include "terminal/caller_keys.h"

#include <algorithm>

namespace terminal {
namespace {

// Times are sums of doubles: a gap of exactly a quiet time must count.
constexpr double kSlack = 1e-9;

}  // namespace

class CallerKeys::Sink : public EscapeHandler {
 public:
  Sink(std::string& out, EnterPair& enter) : out_(out), enter_(enter) {}

  void Text(std::string_view run) override {
    out_ += run;
    enter_.Break();
  }
  void Control(uint8_t byte) override {
    if (enter_.Ends(byte)) return;
    out_ += static_cast<char>(byte == '\n' ? '\r' : byte);
  }
  void Escape(const EscapeSequence&) override { enter_.Break(); }
  void Csi(const EscapeSequence&) override { enter_.Break(); }

 private:
  std::string& out_;
  EnterPair& enter_;
};

void CallerKeys::Resolve(std::string& out, double now) {
  if (!parser_.InSequence()) return;
  const double quiet = now - lastByte_ + kSlack;
  if (parser_.AfterLoneEsc()) {
    if (quiet < kEscQuiet) return;
    out += '\x1b';
    enter_.Break();
  } else if (quiet < kSequenceQuiet) {
    return;
  }
  parser_.Reset();
}

std::string CallerKeys::Feed(std::string_view bytes, double now) {
  std::string out;
  Resolve(out, now);
  if (bytes.empty()) return out;
  Sink sink(out, enter_);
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
