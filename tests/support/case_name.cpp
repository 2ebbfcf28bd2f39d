#include "tests/support/case_name.h"

#include <cctype>
#include <cstdio>

namespace testing_support {
namespace {

constexpr size_t kMostCharacters = 64;

bool Kept(unsigned char ch) { return std::isalnum(ch) != 0; }

const char* Word(unsigned char ch) {
  switch (ch) {
    case ' ': return "_";
    case '-': return "minus";
    case '+': return "plus";
    case '.': return "dot";
    case '$': return "dollar";
    case '\r': return "CR";
    case '\n': return "LF";
    case '\b': return "BS";
    case '\t': return "Tab";
    case 0x1B: return "Esc";
    case 0x7F: return "DEL";
    default: return nullptr;
  }
}

}  // namespace

std::string Identifier(std::string_view prose) {
  std::string name(prose);
  for (char& ch : name)
    if (!Kept(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

std::string Spelled(std::string_view field) {
  if (field.empty()) return "empty";
  std::string out;
  for (char c : field) {
    const auto ch = static_cast<unsigned char>(c);
    if (Kept(ch)) {
      out += c;
    } else if (const char* word = Word(ch)) {
      out += word;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", ch);
      out += hex;
    }
  }
  return out;
}

std::string CaseNameOf(const std::string* parts, size_t count) {
  std::string name;
  for (size_t i = 0; i < count; ++i) name += (i ? "_" : "") + Spelled(parts[i]);
  return name.substr(0, kMostCharacters);
}

}  // namespace testing_support
