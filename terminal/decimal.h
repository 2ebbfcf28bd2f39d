// A whole number appended in decimal, as std::to_string writes it, without
// a string of its own: for the text built on every frame (cursor places,
// colour numbers).
#pragma once

#include <charconv>
#include <string>

namespace terminal {

inline void AppendDecimal(std::string& out, int n) {
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

}  // namespace terminal
