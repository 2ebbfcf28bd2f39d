// Arbitrary bytes, fed in arbitrary pieces, through the one escape parser by
// display and by keyboard rules: the pieces make no difference to the events
// (text runs joined), every text byte and control is an input byte in order,
// every sequence is well formed (raw opens with ESC and ends with its final
// byte, at most kMaxRaw bytes, at most kMaxParams parameters).
//
// Input: one byte (rules in bit 0, the rest seeds the piece lengths), then
// the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/escape_parser.h"

namespace {

using terminal::EscapeSequence;

void Check(bool ok) {
  if (!ok) std::abort();
}

class Log : public terminal::EscapeHandler {
 public:
  std::string events;  // 't' + byte per text byte, so runs split by pieces compare equal
  std::string passed;  // text and control bytes in order
  void Text(std::string_view run) override {
    Check(!run.empty());
    for (char c : run) events += std::string("t") + c;
    passed += run;
  }
  void Control(uint8_t byte) override {
    Check(byte < 0x20 && byte != 0x1B);
    events += std::string("c") + static_cast<char>(byte);
    passed += static_cast<char>(byte);
  }
  void Escape(const EscapeSequence& seq) override { Sequence('e', seq); }
  void Csi(const EscapeSequence& seq) override { Sequence('s', seq); }

 private:
  void Sequence(char kind, const EscapeSequence& seq) {
    Check(!seq.raw.empty() && seq.raw.size() <= EscapeSequence::kMaxRaw && seq.raw[0] == '\x1b');
    if (!seq.overlong) Check(static_cast<uint8_t>(seq.raw.back()) == seq.final);
    Check(seq.final >= 0x20 && seq.final <= 0x7E);
    Check(seq.paramCount >= 0 && seq.paramCount <= EscapeSequence::kMaxParams + 1);
    for (uint16_t p : seq.params) Check(p <= EscapeSequence::kMaxParamValue);
    for (char c : seq.raw.substr(1)) Check(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) <= 0x7E);
    events += kind;
    events += seq.raw;
    events += static_cast<char>(seq.paramCount);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool keyboard = data[0] & 1;
  uint32_t seed = data[0] * 2654435761u + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint32_t controls = keyboard ? terminal::kAllControls : terminal::kPcControls;

  terminal::EscapeParser a(controls, keyboard);
  Log whole;
  a.Feed(bytes, whole);

  terminal::EscapeParser b(controls, keyboard);
  Log pieces;
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t len = 1 + (seed >> 16) % 16;
    if (len > bytes.size() - at) len = bytes.size() - at;
    b.Feed(bytes.substr(at, len), pieces);
    at += len;
  }
  Check(pieces.events == whole.events);
  // What was passed on is the input with sequences (and passed-over bytes) taken out.
  size_t at = 0;
  for (char c : whole.passed) {
    at = bytes.find(c, at);
    Check(at != std::string_view::npos);
    ++at;
  }
  return 0;
}
