#include "terminal/escape_parser.h"

#include <algorithm>
#include <cstring>

namespace terminal {
namespace {

constexpr uint8_t kEsc = 0x1B, kCan = 0x18, kSub = 0x1A, kDel = 0x7F;

}  // namespace

void EscapeParser::Reset() {
  state_ = kGround;
  rawSize_ = 0;
}

void EscapeParser::Begin(EscapeHandler& handler) {
  seq_ = EscapeSequence{};
  raw_[0] = static_cast<char>(kEsc);
  rawSize_ = 1;
  state_ = kEscape;
  handler.Opened();
}

void EscapeParser::Emit(uint8_t final) {
  seq_.final = final;
  seq_.raw = std::string_view(raw_, rawSize_);
  state_ = kGround;
}

void EscapeParser::Feed(std::string_view bytes, EscapeHandler& handler) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p != end) {
    if (state_ == kGround) {
      // A run of text goes out as one event, however long.
      const uint8_t* run = p;
      while (p != end && IsText(*p)) ++p;
      if (p != run) handler.Text(std::string_view(reinterpret_cast<const char*>(run), p - run));
      if (p == end) return;
      const uint8_t b = *p++;
      if (b == kEsc) Begin(handler);
      else handler.Control(b);
      continue;
    }
    if (BreaksOff(*p)) {
      state_ = kGround;  // the byte is read again in ground
      continue;
    }
    if (state_ == kCsiEntry || state_ == kCsiParam) {
      p = Params(p, end);
      if (p == end) return;
      if (BreaksOff(*p)) continue;
    }
    Sequence(*p++, handler);
  }
}

// The digits and separators of a CSI's parameters, taken in one loop (the
// parameter being read kept in a register); returns where the first other
// byte is.
const uint8_t* EscapeParser::Params(const uint8_t* p, const uint8_t* end) {
  constexpr int kMax = EscapeSequence::kMaxParams;
  const uint8_t* const start = p;
  int count = seq_.paramCount;
  int value = count > 0 && count <= kMax ? seq_.params[count - 1] : 0;
  for (; p != end; ++p) {
    const uint8_t b = *p;
    if (b >= '0' && b <= '9') {
      if (count == 0) count = 1;
      value = std::min(value * 10 + (b - '0'), EscapeSequence::kMaxParamValue);
    } else if (b == ';') {
      if (count == 0) count = 1;  // the empty first parameter
      if (count <= kMax) {
        seq_.params[count - 1] = static_cast<uint16_t>(value);
        ++count;
      }
      value = 0;
    } else {
      break;
    }
  }
  if (p == start) return p;
  if (count <= kMax) seq_.params[count - 1] = static_cast<uint16_t>(value);
  seq_.paramCount = count;
  state_ = kCsiParam;
  const size_t n = static_cast<size_t>(p - start), room = EscapeSequence::kMaxRaw - rawSize_;
  std::memcpy(raw_ + rawSize_, start, std::min(n, room));
  rawSize_ += std::min(n, room);
  if (n > room) seq_.overlong = true;
  return p;
}

// One byte inside a sequence.
void EscapeParser::Sequence(uint8_t b, EscapeHandler& handler) {
  if (b == kCan || b == kSub) {
    state_ = kGround;
    return;
  }
  if (b == kEsc) {
    Begin(handler);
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
        Emit(b);
        handler.Escape(seq_);
      }
      return;
    case kCsiEntry:
    case kCsiParam:
      // Digits and ';' were taken by Params.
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
      Emit(b);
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
  Emit(b);
  handler.Csi(seq_);
}

}  // namespace terminal
