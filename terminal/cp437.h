// Code page 437 as Unicode: every byte has a glyph, 1-31 and 127 included
// (21 is the section sign of the horses, 24-27 are the arrows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

char32_t Cp437ToUnicode(uint8_t byte);
// The glyph of one byte as UTF-8.
std::string Cp437GlyphUtf8(uint8_t byte);
// Appends code point cp as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// A stream of what a door sends, for a UTF-8 terminal: text bytes become
// their glyphs, the controls a terminal acts on (ESC and its sequences, CR,
// LF, BEL, BS, FF, NUL) pass unchanged. A sequence may span calls.
class Cp437Utf8Stream {
 public:
  std::string Convert(std::string_view bytes);

 private:
  int escape_ = 0;  // 0 text, 1 after ESC, 2 inside a CSI
};

}  // namespace terminal
