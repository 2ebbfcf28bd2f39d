// Code page 437 as Unicode: every byte has a glyph, 1-31 and 127 included
// (21 is the section sign of the horses, 24-27 are the arrows).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

char32_t Cp437ToUnicode(uint8_t byte);
// Appends code point cp as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Appends every byte of text as its character in UTF-8 (from a table of the
// 256 encodings: one store per byte, no branches).
void AppendCp437AsUtf8(std::string& out, std::string_view text);
void AppendCp437AsUtf8(std::string& out, uint8_t byte);

}  // namespace terminal
