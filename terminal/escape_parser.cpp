#include "terminal/escape_parser.h"

#include <algorithm>

namespace terminal {
namespace {

constexpr uint8_t kEsc = 0x1B, kCan = 0x18, kSub = 0x1A, kDel = 0x7F;

}  // namespace

void EscapeParser::Reset() {
  state_ = kGround;
  raw_.clear();
}

void EscapeParser::Begin() {
  seq_ = EscapeSequence{};
  raw_.assign(1, static_cast<char>(kEsc));
}

void EscapeParser::Keep(uint8_t b) {
  if (raw_.size() < EscapeSequence::kMaxRaw) raw_ += static_cast<char>(b);
  else seq_.overlong = true;
}

void EscapeParser::Feed(std::string_view bytes, EscapeHandler& handler) {
  size_t runStart = 0;
  bool inRun = false;
  auto flush = [&](size_t end) {
    if (inRun) handler.Text(bytes.substr(runStart, end - runStart));
    inRun = false;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    // Broken off: the byte counts as in ground.
    if (state_ != kGround && (b >= 0x80 || (keyboard_ && (b < 0x20 || b == kDel)))) state_ = kGround;
    if (state_ == kGround) {
      if (b == kEsc) {
        flush(i);
        Begin();
        state_ = kEscape;
        handler.Opened();
      } else if (IsControl(b)) {
        flush(i);
        handler.Control(b);
      } else if (!inRun) {
        runStart = i;
        inRun = true;
      }
      continue;
    }
    Sequence(b, handler);
  }
  flush(bytes.size());
}

// One byte inside a sequence.
void EscapeParser::Sequence(uint8_t b, EscapeHandler& handler) {
  if (b == kCan || b == kSub) {
    state_ = kGround;
    return;
  }
  if (b == kEsc) {
    Begin();
    state_ = kEscape;
    handler.Opened();
    return;
  }
  if (b < 0x20) {
    if (IsControl(b)) handler.Control(b);
    return;
  }
  if (b == kDel) return;
  Keep(b);
  const bool intermediateByte = b <= 0x2F, finalByte = b >= 0x40;
  switch (state_) {
    case kEscape:
      if (intermediateByte) {
        seq_.intermediate = true;
      } else if (b == '[' && !seq_.intermediate) {
        state_ = kCsiEntry;
      } else if (b == 'O' && keyboard_ && !seq_.intermediate) {
        seq_.ss3 = true;
        state_ = kCsiEntry;
      } else {
        seq_.final = b;
        seq_.raw = raw_;
        state_ = kGround;
        handler.Escape(seq_);
      }
      return;
    case kCsiEntry:
    case kCsiParam:
      if (b >= '0' && b <= '9') {
        if (seq_.paramCount == 0) seq_.paramCount = 1;
        if (seq_.paramCount <= EscapeSequence::kMaxParams) {
          uint16_t& p = seq_.params[seq_.paramCount - 1];
          p = static_cast<uint16_t>(std::min(p * 10 + (b - '0'), EscapeSequence::kMaxParamValue));
        }
        state_ = kCsiParam;
        return;
      }
      if (b == ';') {
        if (seq_.paramCount == 0) seq_.paramCount = 1;  // the empty first parameter
        if (seq_.paramCount <= EscapeSequence::kMaxParams) ++seq_.paramCount;
        state_ = kCsiParam;
        return;
      }
      if (b == '[' && keyboard_ && state_ == kCsiEntry && !seq_.ss3) {
        seq_.marker = '[';
        state_ = kLastByte;
        return;
      }
      if (b >= 0x3C && b <= 0x3F && state_ == kCsiEntry) {
        seq_.marker = static_cast<char>(b);
        state_ = kCsiParam;
        return;
      }
      if (b == ':' || (b >= 0x3C && b <= 0x3F)) {
        state_ = kCsiIgnore;
        return;
      }
      break;
    case kCsiIntermediate:
      if (!intermediateByte && !finalByte) {
        state_ = kCsiIgnore;
        return;
      }
      break;
    case kCsiIgnore:
      if (finalByte) state_ = kGround;
      return;
    case kLastByte:
      seq_.final = b;
      seq_.raw = raw_;
      state_ = kGround;
      handler.Csi(seq_);
      return;
    case kGround:
      return;
  }
  if (intermediateByte) {
    seq_.intermediate = true;
    state_ = kCsiIntermediate;
    return;
  }
  seq_.final = b;
  seq_.raw = raw_;
  state_ = kGround;
  handler.Csi(seq_);
}

}  // namespace terminal
