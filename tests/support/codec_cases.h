// A table case for a codec of the line's edge (bytes in, bytes out, state
// across calls): what comes out for what goes in, checked with the input
// whole, byte by byte, and cut in two at every point. Tables name their
// cases with case_name.h's ByName.
#pragma once

#include <gtest/gtest.h>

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
