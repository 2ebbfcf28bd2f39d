// What a UTF-8 caller gets for the door's code page 437 bytes: glyphs for
// characters, the PC's controls and whole escape sequences unchanged.
#include <gtest/gtest.h>

#include <string>

#include "terminal/utf8_encoder.h"

using terminal::Utf8Encoder;

namespace {

const std::string E = "\x1b";

struct Case {
  const char* name;
  std::string door;
  std::string caller;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"ascii", "Bet 10 on #3", "Bet 10 on #3"},
    {"horse", "\x15\x15", "\u00a7\u00a7"},
    {"low glyphs", "\x01\x03\x0e\x10\x18\x19\x1a\x1c\x1f", "\u263a\u2665\u266b\u25ba\u2191\u2193\u2192\u221f\u25bc"},
    {"house", "\x7f", "\u2302"},
    {"high", "\xb3\xc4\xc9\xdb\xe1\xfe\xff", "\u2502\u2500\u2554\u2588\u00df\u25a0\u00a0"},
    {"pc controls", std::string("a\0\a\b\tb\n\f\r", 9), std::string("a\0\a\b\tb\n\f\r", 9)},
    {"colour", E + "[1;33;44mX" + E + "[0m", E + "[1;33;44mX" + E + "[0m"},
    {"cursor", E + "[5;10H" + E + "[2J" + E + "[K" + E + "[s" + E + "[u", E + "[5;10H" + E + "[2J" + E + "[K" + E + "[s" + E + "[u"},
    {"private", E + "[?25l", E + "[?25l"},
    {"escape final", E + "7" + E + "8" + E + "(B", E + "7" + E + "8" + E + "(B"},
    {"control inside a csi goes first", E + "[1\r2m", "\r" + E + "[12m"},
    {"glyph control inside a csi passed over", E + "[1\x15m", E + "[1m"},
    {"del inside a csi passed over", E + "[1\x7fm", E + "[1m"},
    {"can cancels", E + "[1\x18" "A", "A"},
    {"sub cancels", E + "[1;2\x1a" "A", "A"},
    {"can cancels an escape", E + "\x18" "7", "7"},
    {"high byte breaks a csi", E + "[1\xb3m", "\u2502m"},
    {"high byte breaks an escape", E + "\xdb", "\u2588"},
    {"esc restarts", E + "[1" + E + "[2m", E + "[2m"},
    {"malformed csi swallowed", E + "[38:5:1mX" + E + "[1?mY", "XY"},
    {"music left out", E + "[MFT120L8CDE\x0eX", "X"},
    {"music broken by a control", E + "[MCD\rX", "\rX"},
    {"music broken by a sequence", E + "[MC" + E + "[1mX", E + "[1mX"},
    {"music broken by a cancelled sequence", E + "[MC" + E + "\x18" "X", "X"},
    {"delete lines is no music", E + "[2M", E + "[2M"},
    {"overlong dropped", E + "[" + std::string(200, '1') + "mX", "X"},
};

class EncoderCases : public ::testing::TestWithParam<Case> {};

TEST_P(EncoderCases, WholeByteByByteAndCutAnywhere) {
  const Case& c = GetParam();
  EXPECT_EQ(Utf8Encoder().Encode(c.door), c.caller) << "whole";
  Utf8Encoder bytes;
  std::string got;
  for (char ch : c.door) got += bytes.Encode(std::string_view(&ch, 1));
  EXPECT_EQ(got, c.caller) << "byte by byte";
  for (size_t cut = 1; cut < c.door.size(); ++cut) {
    Utf8Encoder h;
    std::string halves = h.Encode(std::string_view(c.door).substr(0, cut));
    halves += h.Encode(std::string_view(c.door).substr(cut));
    EXPECT_EQ(halves, c.caller) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EncoderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Every byte alone: only the PC's controls leave as C0 bytes; every other
// byte is one well-formed UTF-8 character that is no control.
TEST(Utf8Encoder, OnlyThePcControlsStayControls) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x1b) continue;
    const std::string out = Utf8Encoder().Encode(std::string(1, static_cast<char>(b)));
    const bool control = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13;
    if (control) {
      EXPECT_EQ(out, std::string(1, static_cast<char>(b))) << b;
      continue;
    }
    ASSERT_FALSE(out.empty()) << b;
    const auto lead = static_cast<unsigned char>(out[0]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    EXPECT_EQ(out.size(), len) << b;
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7f && (lead < 0x80 || lead >= 0xC2)) << b;
    for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(out[i]) & 0xC0, 0x80) << b;
  }
}

TEST(Utf8Encoder, ResetDropsAHalfSequence) {
  Utf8Encoder enc;
  EXPECT_EQ(enc.Encode(E + "[1;3"), "");
  enc.Reset();
  EXPECT_EQ(enc.Encode("3mA"), "3mA");
}

}  // namespace
