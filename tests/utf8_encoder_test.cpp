// What a UTF-8 caller gets for the door's code page 437 bytes: glyphs for
// characters, the PC's controls and whole escape sequences unchanged.
#include <gtest/gtest.h>

#include <string>

#include "terminal/ansi_interpreter.h"
#include "terminal/screen.h"
#include "terminal/utf8_encoder.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/codec_cases.h"

using terminal::Utf8Encoder;

namespace {

const std::string E = "\x1b";

using testing_support::CodecCase;

const CodecCase kCases[] = {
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
    {"runs around sequences, a high byte last", "ab\xdb" + E + "[1;33mcd\x9b" + E + "7\x15",
     "ab\u2588" + E + "[1;33mcd\u00a2" + E + "7\u00a7"},
};

class EncoderCases : public ::testing::TestWithParam<CodecCase> {};

TEST_P(EncoderCases, WholeByteByByteAndCutAnywhere) { testing_support::ExpectEncodedInAnyPieces<Utf8Encoder>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, EncoderCases, ::testing::ValuesIn(kCases),
                         testing_support::ByName());

// Every byte alone: the PC's controls leave as themselves, every other byte
// as the glyph a PC shows (the caller-screen model's own chart).
TEST(Utf8Encoder, EveryByteAsAPcShowsIt) {
  for (int b = 0; b < 256; ++b) {
    if (b == 0x1b) continue;
    const std::string out = Utf8Encoder().Encode(std::string(1, static_cast<char>(b)));
    const bool control = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13;
    EXPECT_EQ(out, control ? std::string(1, static_cast<char>(b)) : testing_support::Cp437Glyph(b)) << b;
  }
}

TEST(Utf8Encoder, ResetDropsAHalfSequence) {
  Utf8Encoder enc;
  EXPECT_EQ(enc.Encode(E + "[1;3"), "");
  enc.Reset();
  EXPECT_EQ(enc.Encode("3mA"), "3mA");
}

}  // namespace

namespace {

// The sysop's screen (the ANSI interpreter) and a UTF-8 caller's terminal
// (libvterm fed the encoder's output) agree cell for cell and on the cursor:
// tab stops, a broken or cancelled sequence, the horses.
TEST(Utf8Encoder, CallerSeesWhatTheLocalScreenShows) {
  const std::string streams[] = {
      E + "[3;1H" + E + "[1;33m1 \xb3\x15\x15\x15 \xb3" + E + "[0m\t*2*\tend",
      E + "[2;5Hab\tcd" + E + "[1\xb3m" + "ef" + E + "[4\x18gh" + E + "[1;2\x1aij",
      E + "[5;5H\xc9\xcd\xcd\xbb\r\n\xba\x01\x02\xba\r\n\xc8\xcd\xcd\xbc" + E + "[2A" + E + "[3C*",
      E + "[7;1H" + E + "[38:5:1mX" + E + "[?25lY" + E + "[MCDE\x0eZ\a\bW",
  };
  for (const std::string& door : streams) {
    terminal::Screen local;
    terminal::AnsiInterpreter ansi;
    ansi.Feed(local, door);
    testing_support::CallerScreen caller(25, 80, testing_support::CallerCharset::kUtf8);
    caller.Feed(Utf8Encoder().Encode(door));
    for (int r = 1; r <= 10; ++r)
      for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(caller.Text(r, c, 1), testing_support::Cp437Glyph(local.Read(r, c).ch))
            << testing::PrintToString(door) << " row " << r << " column " << c;
    EXPECT_EQ(caller.CursorRow(), local.CursorRow()) << testing::PrintToString(door);
    EXPECT_EQ(caller.CursorCol(), local.CursorCol()) << testing::PrintToString(door);
  }
}

}  // namespace
