// The one escape-sequence parser of the terminal code: bytes in, events out
// (text runs, controls, escape sequences, CSI sequences), with one set of
// rules for where a sequence ends, modelled on a VT parser:
// - In ground, a byte of the control set is a control, ESC opens a sequence,
//   every other byte is text (which C0 bytes are controls is the user's
//   choice: a PC's driver acts on a few and shows the rest as glyphs).
// - Inside a sequence, a control of the set is executed without ending it,
//   other C0 bytes and DEL are passed over, CAN and SUB cancel it, ESC starts
//   a new one, and a byte of 128 or above breaks it off and counts as text.
// - Keyboard rules (for what terminals send as keys; off for display): a
//   key's sequence holds only bytes 0x20-0x7E, so any other byte (a control,
//   ESC, DEL, a byte of 128 or above) breaks it off and is taken as typed;
//   ESC O opens a sequence like ESC [ (SS3: keypad, F1-F4, their modified
//   forms), and ESC [ [ takes one more byte (the Linux console's F1-F5).
// - A CSI with ':' or a marker ('<' '=' '>' '?') after its start is malformed:
//   swallowed up to its final byte, no event.
// State (a partial sequence) carries across calls; Reset drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace terminal {

// The C0 bytes a PC's ANSI driver acts on: NUL, BEL, BS, TAB, LF, FF, CR.
inline constexpr uint32_t kPcControls = (1u << 0) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10) |
                                        (1u << 12) | (1u << 13);
// Every C0 byte (a caller's Ctrl keys).
inline constexpr uint32_t kAllControls = 0xFFFFFFFFu;

struct EscapeSequence {
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;  // larger numbers saturate
  static constexpr size_t kMaxRaw = 128;

  std::string_view raw;   // ESC to the final byte as received, controls executed inside left out
  bool overlong = false;  // raw passed kMaxRaw and is cut there
  char marker = 0;        // a CSI's '<', '=', '>' or '?' opening its parameters ('[' for ESC [ [ x)
  bool ss3 = false;       // opened by ESC O (keyboard rules), reported as a CSI
  bool intermediate = false;  // bytes 0x20-0x2F before the final byte
  uint8_t final = 0;
  uint16_t params[kMaxParams] = {};
  int paramCount = 0;  // parameters started (CSI only)

  // Parameter i; fallback when absent or 0.
  int Param(int i, int fallback) const {
    if (i >= paramCount || i >= kMaxParams || params[i] == 0) return fallback;
    return params[i];
  }
};

class EscapeHandler {
 public:
  virtual ~EscapeHandler() = default;
  virtual void Text(std::string_view run) = 0;
  virtual void Control(uint8_t byte) = 0;
  virtual void Escape(const EscapeSequence& seq) = 0;  // ESC, intermediates, final
  virtual void Csi(const EscapeSequence& seq) = 0;
  // An ESC opened a sequence (whatever becomes of it).
  virtual void Opened() {}
};

class EscapeParser {
 public:
  explicit EscapeParser(uint32_t controls = kPcControls, bool keyboard = false)
      : controls_(controls), stops_(controls | (1u << 0x1B)), keyboard_(keyboard) {}

  void Feed(std::string_view bytes, EscapeHandler& handler);
  void Reset();
  // A sequence is open (bytes since ESC are held).
  bool InSequence() const { return state_ != kGround; }
  // Only the ESC of a sequence has come.
  bool AfterLoneEsc() const { return state_ == kEscape && !seq_.intermediate; }

 private:
  enum State : uint8_t { kGround, kEscape, kCsiEntry, kCsiParam, kCsiIntermediate, kCsiIgnore, kLastByte };

  bool IsControl(uint8_t b) const { return b < 0x20 && ((controls_ >> b) & 1u); }
  // In ground: neither a control of the set nor ESC.
  bool IsText(uint8_t b) const { return b >= 0x20 || !((stops_ >> b) & 1u); }
  // A sequence is broken off by b, which then counts as in ground.
  bool BreaksOff(uint8_t b) const { return b >= 0x80 || (keyboard_ && (b < 0x20 || b == 0x7F)); }
  void Begin(EscapeHandler& handler);
  void Keep(uint8_t b) {
    if (rawSize_ < EscapeSequence::kMaxRaw) raw_[rawSize_++] = static_cast<char>(b);
    else seq_.overlong = true;
  }
  void Emit(uint8_t final);
  const uint8_t* Params(const uint8_t* p, const uint8_t* end);
  void Sequence(uint8_t b, EscapeHandler& handler);

  uint32_t controls_;
  uint32_t stops_;  // the controls and ESC: the bytes that end a text run
  bool keyboard_;
  State state_ = kGround;
  EscapeSequence seq_;
  // ESC to here of the open sequence; seq_.raw views it.
  char raw_[EscapeSequence::kMaxRaw] = {};
  size_t rawSize_ = 0;
};

}  // namespace terminal
