// What the ANSI lines of a displayed file leave on the local screen: cells,
// attributes and the cursor, whole and fed in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/ansi_interpreter.h"
#include "terminal/screen.h"

using terminal::AnsiInterpreter;
using terminal::MakeAttr;
using terminal::Screen;

namespace {

const std::string E = "\x1b";

struct Expect {
  int row, col;
  std::string text;  // code page 437 bytes expected from (row, col) on
  int attr = -1;     // -1: not checked
};

struct Case {
  const char* name;
  std::string input;
  std::vector<Expect> cells;
  int row, col;             // the cursor afterwards
  bool prefill = false;     // every cell a grey '#' before the input
};

// The door's screen: text window rows 1-23, status rows below.
Screen DoorScreen(bool prefill) {
  Screen s;
  if (prefill) {
    s.SetWindow(1, 25);
    for (int r = 1; r <= 25; ++r) s.PutText(r, 1, std::string(80, '#'), 0x07);
  }
  s.SetWindow(1, 23);
  s.SetColor(7, 0);
  return s;
}

const uint8_t kGrey = 0x07;

const std::vector<Case> kCases = {
    // Text and glyphs
    {"PlainText", "AB", {{1, 1, "AB", kGrey}, {1, 3, " "}}, 1, 3},
    {"LowCodesAreGlyphs", "\x01\x15\x18\x19\x1a\x1c\x7f\xdb", {{1, 1, "\x01\x15\x18\x19\x1a\x1c\x7f\xdb"}}, 1, 9},
    {"NulPassedOver", std::string("a\0b", 3), {{1, 1, "ab "}}, 1, 3},
    {"BellIsNoGlyph", "a\x07" "b", {{1, 1, "ab "}}, 1, 3},
    {"WrapAtColumn80", std::string(80, 'A') + "B", {{1, 80, "A"}, {2, 1, "B"}}, 2, 2},
    {"ScrollsOnlyTheWindow", E + "[23;1HA\r\nB", {{22, 1, "A"}, {23, 1, "B"}, {24, 1, "###"}, {1, 1, "###"}}, 23, 2, true},
    {"LongRunWrapsRowByRowAndScrolls", E + "[23;75Habcdef" + std::string(80, 'B') + "C",
     {{21, 75, "abcdef"}, {22, 1, std::string(80, 'B')}, {23, 1, "C "}, {24, 1, "#"}}, 23, 2, true},
    // Controls
    {"CarriageReturn", "ab\rX", {{1, 1, "Xb"}}, 1, 2},
    {"LineFeedKeepsColumn", "ab\nX", {{2, 3, "X"}, {2, 1, "  "}}, 2, 4},
    {"Backspace", "abc\b\bX", {{1, 1, "aXc"}}, 1, 3},
    {"BackspaceStopsAtColumn1", "\b\bX", {{1, 1, "X"}}, 1, 2},
    {"TabToNextStop", "a\tX", {{1, 9, "X"}, {1, 2, "       "}}, 1, 10},
    {"TabStopsAtColumn80", E + "[1;78H\t\tX", {{1, 80, "X"}}, 1, 80},
    {"FormFeedClearsWindow", "\x0cX", {{1, 1, "X "}, {23, 80, " "}, {24, 1, "#"}}, 1, 2, true},
    // Cursor places and moves
    {"CupRowAndColumn", E + "[5;10HX", {{5, 10, "X"}}, 5, 11},
    {"CupDefaultsHome", "ab" + E + "[HX", {{1, 1, "Xb"}}, 1, 2},
    {"CupMissingRow", E + "[;5fX", {{1, 5, "X"}}, 1, 6},
    {"CupMissingColumn", E + "[3HX", {{3, 1, "X"}}, 3, 2},
    {"CupZeroIsOne", E + "[0;0HX", {{1, 1, "X"}}, 1, 2},
    {"CupClampsToScreen", E + "[99;200HX", {{25, 80, "X"}}, 25, 80},
    {"HugeNumbersSaturate", E + "[99999999999999999999;3HX", {{25, 3, "X"}}, 25, 4},
    {"RelativeMoves", E + "[10;10H" + E + "[2A" + E + "[3C" + E + "[B" + E + "[DX", {{9, 12, "X"}}, 9, 13},
    {"MovesDefaultToOne", E + "[5;5H" + E + "[A" + E + "[0DX", {{4, 4, "X"}}, 4, 5},
    {"MovesClampUpLeft", E + "[5;5H" + E + "[99A" + E + "[99DX", {{1, 1, "X"}}, 1, 2},
    {"MovesClampDownRight", E + "[99B" + E + "[99CX", {{25, 80, "X"}}, 25, 80},
    {"SaveRestore", E + "[5;5H" + E + "[s" + E + "[10;10H" + E + "[uX", {{5, 5, "X"}}, 5, 6},
    {"SaveRestoreEsc78", E + "[6;7H" + E + "7" + E + "[1;1H" + E + "8X", {{6, 7, "X"}}, 6, 8},
    // Erasing
    {"Ed2ClearsWindowAndHomes", "abc" + E + "[10;10H" + E + "[2JX", {{1, 1, "X  "}, {10, 10, " "}, {23, 80, " "}, {24, 1, "#"}, {25, 80, "#"}}, 1, 2, true},
    {"Ed2InBackground", E + "[44m" + E + "[2J", {{12, 40, " ", 0x17}}, 1, 1},
    {"Ed0CursorToWindowEnd", E + "[2;5H" + E + "[J", {{2, 1, "#### "}, {1, 80, "#"}, {23, 80, " "}, {24, 1, "#"}}, 2, 5, true},
    {"Ed1WindowStartToCursor", E + "[2;5H" + E + "[1J", {{1, 1, " "}, {2, 1, "     #"}, {23, 1, "#"}}, 2, 5, true},
    {"El0CursorToLineEnd", E + "[3;5H" + E + "[K", {{3, 1, "#### "}, {3, 80, " "}, {4, 1, "#"}}, 3, 5, true},
    {"El1LineStartToCursor", E + "[3;5H" + E + "[1K", {{3, 1, "     #"}, {2, 80, "#"}}, 3, 5, true},
    {"El2WholeLine", E + "[3;5H" + E + "[2K", {{3, 1, " "}, {3, 80, " "}, {2, 80, "#"}, {4, 1, "#"}}, 3, 5, true},
    {"ElInStatusRow", E + "[24;5H" + E + "[K", {{24, 4, "# "}, {25, 1, "#"}}, 24, 5, true},
    {"EraseUsesColour", E + "[3;1H" + E + "[41m" + E + "[K", {{3, 80, " ", MakeAttr(7, 4)}}, 3, 1, true},
    // Graphics rendition
    {"BoldBrightens", E + "[1;31mR", {{1, 1, "R", MakeAttr(12, 0)}}, 1, 2},
    {"ForeAndBack", E + "[34;47mB", {{1, 1, "B", MakeAttr(1, 7)}}, 1, 2},
    {"BoldBlinkBrown", E + "[1;5;33;44mY", {{1, 1, "Y", MakeAttr(14 + 16, 1)}}, 1, 2},
    {"BoldThenColour", E + "[1m" + E + "[32mG", {{1, 1, "G", MakeAttr(10, 0)}}, 1, 2},
    {"ResetAll", E + "[1;5;31;44m" + E + "[0mN", {{1, 1, "N", kGrey}}, 1, 2},
    {"EmptyIsReset", E + "[1;31m" + E + "[mN", {{1, 1, "N", kGrey}}, 1, 2},
    {"NormalIntensity", E + "[1;32m" + E + "[22mG", {{1, 1, "G", MakeAttr(2, 0)}}, 1, 2},
    {"BlinkOff", E + "[5;36m" + E + "[25mC", {{1, 1, "C", MakeAttr(3, 0)}}, 1, 2},
    {"DefaultColoursKeepBold", E + "[1;31;44m" + E + "[39;49mD", {{1, 1, "D", MakeAttr(15, 0)}}, 1, 2},
    {"Reverse", E + "[31;42m" + E + "[7mR" + E + "[27mN", {{1, 1, "R", MakeAttr(2, 4)}, {1, 2, "N", MakeAttr(4, 2)}}, 1, 3},
    {"EmptyParamIsReset", E + "[1;31m" + E + "[;32mG", {{1, 1, "G", MakeAttr(2, 0)}}, 1, 2},
    {"ColourOrder",
     E + "[30;47m0" + E + "[31;40m1" + E + "[32m2" + E + "[33m3" + E + "[34m4" + E + "[35m5" + E + "[36m6" + E + "[37m7",
     {{1, 1, "0", MakeAttr(0, 7)}, {1, 2, "1", MakeAttr(4, 0)}, {1, 3, "2", MakeAttr(2, 0)}, {1, 4, "3", MakeAttr(6, 0)},
      {1, 5, "4", MakeAttr(1, 0)}, {1, 6, "5", MakeAttr(5, 0)}, {1, 7, "6", MakeAttr(3, 0)}, {1, 8, "7", MakeAttr(7, 0)}},
     1, 9},
    {"BackgroundOrder", E + "[41m1" + E + "[43m3" + E + "[44m4" + E + "[46m6",
     {{1, 1, "1", MakeAttr(7, 4)}, {1, 2, "3", MakeAttr(7, 6)}, {1, 3, "4", MakeAttr(7, 1)}, {1, 4, "6", MakeAttr(7, 3)}}, 1, 5},
    {"TooManyParamsDropTheRest", E + "[" + [] { std::string s; for (int i = 0; i < 30; ++i) s += "1;"; return s; }() + "31mX",
     {{1, 1, "X", MakeAttr(15, 0)}}, 1, 2},
    // What is dropped
    {"PrivateModeDropped", E + "[?25lX", {{1, 1, "X ", kGrey}}, 1, 2},
    {"PrivateSgrDropped", E + "[>1;31mX", {{1, 1, "X", kGrey}}, 1, 2},
    {"CursorQueryIgnored", E + "[6nX", {{1, 1, "X "}}, 1, 2},
    {"UnknownFinalDropped", E + "[1;2;3zX", {{1, 1, "X "}}, 1, 2},
    {"IntermediateDropped", E + "[2 qX", {{1, 1, "X "}}, 1, 2},
    {"ColonSubParamsDropped", E + "[38:5:1mX", {{1, 1, "X ", kGrey}}, 1, 2},
    {"EscIntermediateDropped", E + "(BX", {{1, 1, "X "}}, 1, 2},
    {"UnknownEscDropped", E + "QX", {{1, 1, "X "}}, 1, 2},
    {"EscEscRestarts", E + E + "[31mX", {{1, 1, "X", MakeAttr(4, 0)}, {1, 2, " "}}, 1, 2},
    {"CancelEndsSequence", E + "[31\x18X", {{1, 1, "X ", kGrey}}, 1, 2},
    {"HighByteBreaksSequenceAndShows", E + "[3\xdbX", {{1, 1, "\xdbX ", kGrey}}, 1, 3},
    {"ControlInsideSequenceActs", "ab" + E + "[\r1mX", {{1, 1, "X", MakeAttr(15, 0)}, {1, 2, "b"}}, 1, 2},
    {"MusicSwallowedToShiftOut", E + "[MFT120L8CDE>C\x0eX", {{1, 1, "X "}}, 1, 2},
    {"BrokenMusicEndsAtArt", E + "[MCDE\xdbX", {{1, 1, "\xdbX "}}, 1, 3},
    {"DeleteLineIsNotMusic", E + "[2MX", {{1, 1, "X "}}, 1, 2},
};

void CheckScreen(const Case& c, const Screen& s) {
  for (const Expect& e : c.cells) {
    for (size_t i = 0; i < e.text.size(); ++i) {
      const int col = e.col + static_cast<int>(i);
      const terminal::Cell cell = s.Read(e.row, col);
      EXPECT_EQ(cell.ch, static_cast<uint8_t>(e.text[i])) << "at " << e.row << "," << col;
      if (e.attr >= 0) {
        EXPECT_EQ(cell.attr, e.attr) << "attr at " << e.row << "," << col;
      }
    }
  }
  EXPECT_EQ(s.CursorRow(), c.row);
  EXPECT_EQ(s.CursorCol(), c.col);
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 23);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AnsiCases : public ::testing::TestWithParam<Case> {};

TEST_P(AnsiCases, CellsAndCursor) {
  const Case& c = GetParam();
  Screen s = DoorScreen(c.prefill);
  AnsiInterpreter ansi;
  ansi.Feed(s, c.input);
  CheckScreen(c, s);
}

// A file is fed line by line and a sequence may straddle two feeds.
TEST_P(AnsiCases, SameInPieces) {
  const Case& c = GetParam();
  Screen whole = DoorScreen(c.prefill);
  AnsiInterpreter a;
  a.Feed(whole, c.input);

  Screen bytes = DoorScreen(c.prefill);
  AnsiInterpreter b;
  for (char ch : c.input) b.Feed(bytes, std::string_view(&ch, 1));
  EXPECT_TRUE(bytes == whole) << "byte by byte";

  for (size_t cut = 1; cut < c.input.size(); ++cut) {
    Screen halves = DoorScreen(c.prefill);
    AnsiInterpreter h;
    h.Feed(halves, std::string_view(c.input).substr(0, cut));
    h.Feed(halves, std::string_view(c.input).substr(cut));
    EXPECT_TRUE(halves == whole) << "cut at " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AnsiCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiColour, CarriesAcrossFeedsAndAdoptsAColourSetInBetween) {
  Screen s = DoorScreen(false);
  AnsiInterpreter ansi;
  ansi.Feed(s, E + "[1;31mA");
  ansi.Feed(s, "B");
  EXPECT_EQ(s.Read(1, 2).attr, MakeAttr(12, 0)) << "colour carries to the next line of the file";
  s.SetColor(2, 1);  // another writer (a plain line, the status lines) changed the colour
  ansi.Feed(s, "C" + E + "[1mD" + E + "[5mF");
  EXPECT_EQ(s.Read(1, 3).attr, MakeAttr(2, 1));
  EXPECT_EQ(s.Read(1, 4).attr, MakeAttr(10, 1));
  EXPECT_EQ(s.Read(1, 5).attr, MakeAttr(10 + 16, 1));
  EXPECT_EQ(s.Attr(), MakeAttr(10 + 16, 1)) << "the console keeps the file's last colour";
}

TEST(AnsiBell, RingsOncePerBel) {
  Screen s;
  AnsiInterpreter ansi;
  int rings = 0;
  ansi.SetBell([&] { ++rings; });
  ansi.Feed(s, "a\x07" + E + "[\x07" "1m\x07");
  EXPECT_EQ(rings, 3);
}

}  // namespace
