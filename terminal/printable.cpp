#include "terminal/printable.h"

#include <cstdint>

namespace terminal {
namespace {

void Hex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

// Length of the valid UTF-8 sequence at the start of s (with its code point),
// 0 when it is not one: overlong forms, surrogates and values past U+10FFFF
// are not.
size_t Sequence(std::string_view s, uint32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  size_t n;
  uint32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2, cp = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3, cp = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4, cp = b0 & 0x07, min = 0x10000;
  else return 0;
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto b = static_cast<uint8_t>(text[0]);
    if (b < 0x20 || b == 0x7F) {
      out += '^';
      out += static_cast<char>(b ^ 0x40);
      text.remove_prefix(1);
    } else if (b < 0x80) {
      out += text[0];
      text.remove_prefix(1);
    } else {
      uint32_t cp = 0;
      const size_t n = Sequence(text, cp);
      if (n == 0) {
        Hex(out, text.substr(0, 1));
        text.remove_prefix(1);
      } else {
        if (cp <= 0x9F) Hex(out, text.substr(0, n));  // a C1 control, which some terminals obey
        else out.append(text.substr(0, n));
        text.remove_prefix(n);
      }
    }
  }
  return out;
}

}  // namespace terminal
