// Letter case of code page 437 text as the door applies it: only the ASCII
// letters change, every other byte is kept.
#pragma once

#include <string>

namespace door {

std::string UpperCase(std::string s);
std::string LowerCase(std::string s);
// Blanks trimmed at both ends (spaces only, as a BBS's files pad with spaces).
std::string Trim(const std::string& s);

}  // namespace door
