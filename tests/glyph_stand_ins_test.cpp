// What a caller whose terminal takes every byte below 32 as a control gets
// for the door's code page 437 bytes: a visible stand-in for each PC glyph
// below 32 the door sends as a character, every other byte as it came.
#include <gtest/gtest.h>

#include <string>

#include "terminal/ansi_interpreter.h"
#include "terminal/glyph_stand_ins.h"
#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/codec_cases.h"

using terminal::GlyphStandIns;
using testing_support::CallerCharset;
using testing_support::CallerScreen;

namespace {

const std::string E = "\x1b";

using testing_support::CodecCase;

const CodecCase kCases[] = {
    {"ascii and high bytes", "Bet $5 \xb3\xc4\xdb\xff\x7f", "Bet $5 \xb3\xc4\xdb\xff\x7f"},
    {"horse lane", "  \x15  \x15", "  \xea  \xea"},
    {"arrows", "\x18\x19\x1a\x1b[1m\x1e\x1f\x10\x11", "^v>" + E + "[1m^v><"},
    {"every other low glyph", "\x01\x02\x03\x04\x05\x06\x0b\x0e\x0f\x12\x13\x14\x16\x17\x1c\x1d",
     "oOHDCSm#*|!P\xdc|\xc0-"},
    {"pc controls", std::string("a\0\a\b\tb\n\f\r", 9), std::string("a\0\a\b\tb\n\f\r", 9)},
    {"colour and cursor", E + "[1;33;44mX" + E + "[5;10H" + E + "7", E + "[1;33;44mX" + E + "[5;10H" + E + "7"},
    {"glyph inside a csi left for the terminal", E + "[1\x15m\x15", E + "[1\x15m\xea"},
    {"can cancels, then a glyph", E + "[1\x18\x15", E + "[1\x18\xea"},
    {"high byte breaks a csi, then a glyph", E + "[1\xb3\x15", E + "[1\xb3\xea"},
    {"music notes and its SO kept", E + "[MFT120L8CDE\x0e\x0e", E + "[MFT120L8CDE\x0e#"},
    {"music broken by a glyph", E + "[MC\x15", E + "[MC\xea"},
    {"delete lines is no music", E + "[2M\x0e", E + "[2M#"},
    {"broken sequences pass as they came", E + "[38:5:1m" + E + "[" + std::string(200, '1') + "m\x15",
     E + "[38:5:1m" + E + "[" + std::string(200, '1') + "m\xea"},
};

class StandInCases : public ::testing::TestWithParam<CodecCase> {};

TEST_P(StandInCases, WholeByteByByteAndCutAnywhere) { testing_support::ExpectEncodedInAnyPieces<GlyphStandIns>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, StandInCases, ::testing::ValuesIn(kCases), testing_support::ByName());

// On a terminal that takes bytes below 32 as controls (judged by libvterm),
// every byte a PC draws as a glyph below 32 takes one cell that is not blank,
// the same one the stand-in's own glyph is; the PC's controls still act.
TEST(StandInsOnTheScreen, EveryLowGlyphTakesOneVisibleCell) {
  for (int b = 1; b < 32; ++b) {
    const bool control = b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 27;
    if (control) {
      EXPECT_EQ(terminal::GlyphStandIn(static_cast<uint8_t>(b)), b) << b;
      continue;
    }
    CallerScreen caller(25, 80, CallerCharset::kCp437LowControls);
    caller.Feed(GlyphStandIns().Encode(std::string("a") + static_cast<char>(b) + "z"));
    EXPECT_EQ(caller.CursorCol(), 4) << "byte " << b;
    const std::string cell = caller.Text(1, 2, 1);
    EXPECT_NE(cell, " ") << "byte " << b;
    EXPECT_EQ(cell, testing_support::Cp437Glyph(terminal::GlyphStandIn(static_cast<uint8_t>(b)))) << "byte " << b;
    EXPECT_EQ(caller.Text(1, 3, 1), "z") << "byte " << b;
  }
}

// The sysop's screen (the ANSI interpreter) and such a caller's terminal
// (libvterm fed the stand-ins) agree cell for cell, the caller seeing the
// stand-in where the local screen shows a glyph below 32, and on the cursor
// (ANSI music is left out: the caller's terminal plays what the screen drops).
TEST(StandInsOnTheScreen, CallerSeesWhatTheLocalScreenShows) {
  const std::string streams[] = {
      E + "[7;12H" + E + "[1;37m  \x15" + E + "[9;14H  \x15\t*2*",
      E + "[2;5H\x18\x19\x1a\x1b[1;33m\x10\x11" + E + "[1\x15m" + "ef" + E + "[4\x18gh\x1e",
      E + "[5;5H\xc9\xcd\xcd\xbb\r\n\xba\x01\x02\xba\r\n\xc8\xcd\xcd\xbc" + E + "[2A" + E + "[3C\x03",
      E + "[7;1H\x0eZ\a\bW\x0b\x16\x1c",
  };
  for (const std::string& door : streams) {
    terminal::Screen local;
    terminal::AnsiInterpreter ansi;
    ansi.Feed(local, door);
    CallerScreen caller(25, 80, CallerCharset::kCp437LowControls);
    caller.Feed(GlyphStandIns().Encode(door));
    for (int r = 1; r <= 10; ++r)
      for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(caller.Text(r, c, 1), testing_support::Cp437Glyph(terminal::GlyphStandIn(local.Read(r, c).ch)))
            << testing::PrintToString(door) << " row " << r << " column " << c;
    EXPECT_EQ(caller.CursorRow(), local.CursorRow()) << testing::PrintToString(door);
    EXPECT_EQ(caller.CursorCol(), local.CursorCol()) << testing::PrintToString(door);
  }
}

}  // namespace
