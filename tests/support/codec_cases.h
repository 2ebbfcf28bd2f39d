// A table case for a codec of the line's edge (bytes in, bytes out, state
// across calls): what comes out for what goes in, checked with the input
// whole, byte by byte, and cut in two at every point.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

struct CodecCase {
  const char* name;
  std::string in;
  std::string out;
};

inline void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

// The case's name as a test name (letters and digits, '_' for the rest).
inline std::string CodecCaseName(const ::testing::TestParamInfo<CodecCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

template <class Codec>
void ExpectEncodedInAnyPieces(const CodecCase& c) {
  EXPECT_EQ(Codec().Encode(c.in), c.out) << "whole";
  Codec bytes;
  std::string got;
  for (char ch : c.in) got += bytes.Encode(std::string_view(&ch, 1));
  EXPECT_EQ(got, c.out) << "byte by byte";
  for (size_t cut = 1; cut < c.in.size(); ++cut) {
    Codec h;
    std::string halves = h.Encode(std::string_view(c.in).substr(0, cut));
    halves += h.Encode(std::string_view(c.in).substr(cut));
    EXPECT_EQ(halves, c.out) << "cut at " << cut;
  }
}

}  // namespace testing_support
