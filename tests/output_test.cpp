// What DisplayText, NewLines, ClearScreen, SendAnsiMusic and DelaySeconds put
// on the caller's line and on the local screen.
#include <gtest/gtest.h>

#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/test_door.h"

using testing_support::CallerScreen;
using testing_support::TestDoor;

namespace {

const std::string E = "\x1b";
// The length must be given: a string made from the literal "\0" would be empty, and the expected
// bytes would lose their NUL unnoticed.
std::string Nul() { return std::string(1, '\0'); }

TEST(DisplayTextBytes, PositionedPieceToAnsiCaller) {
  TestDoor t;
  t.Start();
  // After the text come foreground, background, blink, beep, row, column, new line, centring and
  // letter case.
  t.door.DisplayText("Hello", 15, 1, 0, 0, 8, 27, 0, 0, 0);
  // Colours are renumbered for ANSI: 15 is 8 + 7, sent as bold with 37, and background 1 is blue,
  // which ANSI calls 4, hence 44. Five letters from column 27 leave the column at 32.
  EXPECT_EQ(t.line.sent, E + "[8;27f" + E + "[1;37;44mHello" + Nul());
  EXPECT_EQ(t.s().CurRow, 8);
  EXPECT_EQ(t.s().CurCol, 32);
  EXPECT_EQ(t.Text(8, 27, 5), "Hello");
  EXPECT_EQ(t.Attr(8, 27), terminal::MakeAttr(15, 1));
}

TEST(DisplayTextBytes, NewLineSendsCrLfInsteadOfNul) {
  TestDoor t;
  t.Start();
  t.door.DisplayText("Hello", 15, 1, 0, 0, 8, 27, 1, 0, 0);
  EXPECT_EQ(t.line.sent, E + "[8;27f" + E + "[1;37;44mHello\r\n");
  EXPECT_EQ(t.s().CurRow, 9);
  EXPECT_EQ(t.s().CurCol, 1);
  // The door's CurRow and CurCol and the local screen's cursor are separate records, so both are
  // checked; below the window they can part.
  EXPECT_EQ(t.screen().CursorRow(), 9);
  EXPECT_EQ(t.screen().CursorCol(), 1);
}

// Each piece's bytes in order: the place and colour (only for an ANSI
// caller), the text, the bell, then NUL or CR LF; a blinking piece's reset
// follows, for every caller.
struct PieceCase {
  const char* name;
  bool ansi;
  int16_t fg, bg, blink, beep, row, col, newLine;
  std::string sent;
};
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class DisplayTextPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(DisplayTextPieces, BytesInOrder) {
  const PieceCase& c = GetParam();
  TestDoor t;
  t.Start(c.ansi);
  // A place other than the top left corner lets the row with place 0, 0 show that zeros mean the
  // current place, here 4;9.
  t.s().CurRow = 4;
  t.s().CurCol = 9;
  t.door.DisplayText("Hi", c.fg, c.bg, c.blink, c.beep, c.row, c.col, c.newLine, 0, 0);
  EXPECT_EQ(t.line.sent, c.sent);
}

// Blink's 5 takes the place of the leading 0 or 1, so colour 12 goes out as 5;31 without its
// brightness. In the two-digit row, 9 on 4 becomes 1;34;41: bright blue on red, with blue and red
// swapped between the two numberings.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextPieces,
    ::testing::Values(PieceCase{"AnsiKeepsThePlaceItHas", true, 7, 0, 0, 0, 0, 0, 0, E + "[4;9f" + E + "[0;37;40mHi" + Nul()},
                      PieceCase{"AnsiTwoDigitPlace", true, 9, 4, 0, 0, 23, 80, 0, E + "[23;80f" + E + "[1;34;41mHi" + Nul()},
                      PieceCase{"AnsiBellBeforeTheEnd", true, 7, 0, 0, 1, 2, 3, 1, E + "[2;3f" + E + "[0;37;40mHi\a\r\n"},
                      PieceCase{"AnsiBlinkAndBell", true, 12, 0, 1, 1, 2, 3, 0,
                                E + "[2;3f" + E + "[5;31;40mHi\a" + Nul() + E + "[0m"},
                      PieceCase{"PlainTextOnly", false, 15, 1, 0, 0, 8, 27, 0, "Hi" + Nul()},
                      PieceCase{"PlainNewLine", false, 15, 1, 0, 0, 8, 27, 1, "Hi\r\n"},
                      PieceCase{"PlainBlinkStillResets", false, 15, 1, 1, 1, 8, 27, 0, "Hi\a" + Nul() + E + "[0m"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line holds the caller's bytes back until the door is about to wait:
// a delay, a wait for input (a prompt, GetInput), the sysop's shell.
TEST(SendToCaller, WhatIsHeldBackGoesOutBeforeEveryWait) {
  TestDoor t;
  t.Start();
  t.door.DisplayText("Hello", 15, 1, 0, 0, 8, 27, 0, 0, 0);
  EXPECT_EQ(t.line.flushedUpTo, 0u) << "not yet: more may follow";
  t.door.DelaySeconds(1);
  EXPECT_EQ(t.line.flushedUpTo, t.line.sent.size()) << "before the delay";
  // New bytes are needed here; otherwise the flush made by the delay would already satisfy the
  // next check.
  t.door.NewLines(1);
  t.door.WaitForInput(0, 0);
  EXPECT_EQ(t.line.flushedUpTo, t.line.sent.size()) << "before a wait for input";
}

// localAttr holds the foreground in its low four bits, the background in the next three and blink
// in the top one: 14 on 1 blinking is 0x80 + 0x10 + 0x0E = 0x9E.
struct ColourCase {
  int fg, bg, blink;
  std::string seq;  // what follows ESC before the text
  uint8_t localAttr;
};
// The suite takes its test names from this text, so it must differ between rows and use only
// characters the test library allows in a name.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << testing_support::CaseName("Fg", c.fg, "Bg", c.bg, "Blink", c.blink); }

class DisplayTextColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DisplayTextColours, PiecesAndLocalAttribute) {
  const ColourCase& c = GetParam();
  TestDoor t;
  t.Start();
  t.door.DisplayText("x", static_cast<int16_t>(c.fg), static_cast<int16_t>(c.bg),
                     static_cast<int16_t>(c.blink), 0, 2, 3, 0, 0, 0);
  std::string expect = E + "[2;3f" + E + c.seq + "x" + Nul();
  // The reset comes after the NUL, outside the piece proper.
  if (c.blink) expect += E + "[0m";
  EXPECT_EQ(t.line.sent, expect);
  EXPECT_EQ(t.Attr(2, 3), c.localAttr);
  EXPECT_EQ(t.screen().Attr(), terminal::MakeAttr(15, 0)) << "local colour left at 15 on 0";
}

// A foreground outside 0 to 15 falls back to 7 and a background outside 0 to 7 to 0, on the line
// and on the screen alike. So 22 is plain 7, not 6 with blink, and 0 on 9 is black on black.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextColours,
    ::testing::Values(ColourCase{7, 0, 0, "[0;37;40m", 0x07}, ColourCase{22, 0, 0, "[0;37;40m", 0x07},
                      ColourCase{-1, 3, 0, "[0;37;46m", 0x37}, ColourCase{0, 9, 0, "[0;30;40m", 0x00},
                      ColourCase{6, 6, 0, "[0;33;43m", 0x66}, ColourCase{13, 5, 0, "[1;35;45m", 0x5D},
                      ColourCase{12, 0, 1, "[5;31;40m", 0x8C}, ColourCase{14, 1, 1, "[5;33;44m", 0x9E},
                      ColourCase{2, 7, 1, "[5;32;47m", 0xF2}),
                         ::testing::PrintToStringParamName());

TEST(DisplayTextBytes, BellAfterTextAndPlainCallerGetsBareText) {
  TestDoor t;
  t.Start(/*ansi=*/false);
  t.door.DisplayText("Hi", 12, 0, 1, 1, 5, 5, 0, 0, 0);
  EXPECT_EQ(t.line.sent, "Hi\a" + Nul() + E + "[0m") << "blink reset goes even without ANSI";
  EXPECT_EQ(t.Text(5, 5, 2), "Hi") << "local screen still placed";
  // MakeAttr takes blink as 16 added to the foreground, so this is the same 0x8C that the colour
  // table expects for 12 on 0 blinking.
  EXPECT_EQ(t.Attr(5, 5), terminal::MakeAttr(12 + 16, 0));
  EXPECT_EQ(t.s().CurCol, 7) << "bell not counted";
}

TEST(DisplayTextBytes, LetterCase) {
  TestDoor t;
  t.Start(false);
  // In the last argument 1 means capitals and -1 small letters; 0 and 2 leave the text alone. The
  // byte above 127 must pass unchanged.
  t.door.DisplayText("aBc\x84", 7, 0, 0, 0, 1, 1, 0, 0, 1);
  t.door.DisplayText("aBc", 7, 0, 0, 0, 0, 0, 0, 0, -1);
  t.door.DisplayText("aBc", 7, 0, 0, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ(t.line.sent, "ABC\x84" + Nul() + "abc" + Nul() + "aBc" + Nul());
}

// The text is centred without its outer blanks, but the field is the longer of 79 and the
// untrimmed length. Ten letters get (79 - 10) / 2 = 34 blanks before and 35 after. Eighty letters
// behind two blanks make a field of 82, so one blank stands on each side. Text that is too long is
// not cut.
struct CentreCase {
  std::string in;
  size_t before;
  std::string content;
  size_t total;
};
void PrintTo(const CentreCase& c, std::ostream* os) { *os << testing_support::CaseName(c.in, "Width", c.total); }

class DisplayTextCentre : public ::testing::TestWithParam<CentreCase> {};

TEST_P(DisplayTextCentre, Arithmetic) {
  const CentreCase& c = GetParam();
  TestDoor t;
  t.Start(false);
  // The column given, 33, has no effect: a centred line starts at column 1.
  t.door.DisplayText(c.in, 7, 0, 0, 0, 4, 33, 0, 1, 0);
  std::string expect = std::string(c.before, ' ') + c.content;
  // A row's blanks and content together must not exceed its total, or this unsigned subtraction
  // wraps.
  expect.append(c.total - expect.size(), ' ');
  EXPECT_EQ(t.line.sent, expect + Nul());
  EXPECT_EQ(t.s().CurCol, static_cast<int>(1 + c.total));
  // CurCol goes on counting past the right edge, to 86 for the longest row, but the local row ends
  // at column 80, so only that much is compared.
  EXPECT_EQ(t.Text(4, 1, static_cast<int>(c.total)), expect.substr(0, 80));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTextCentre,
    ::testing::Values(CentreCase{"abcdefghij", 34, "abcdefghij", 79}, CentreCase{"  ab", 38, "ab", 79},
                      CentreCase{"", 0, "", 79}, CentreCase{"   ", 0, "", 79},
                      CentreCase{"a b  ", 38, "a b", 79},
                      CentreCase{std::string(79, 'x'), 0, std::string(79, 'x'), 79},
                      CentreCase{std::string(85, 'y'), 0, std::string(85, 'y'), 85},
                      CentreCase{"  " + std::string(80, 'z'), 1, std::string(80, 'z'), 82}),
                         ::testing::PrintToStringParamName());

TEST(DisplayTextCentreLine, EndsAtColumnOneWithNewLine) {
  TestDoor t;
  t.Start();
  t.door.DisplayText("abcdefghij", 7, 0, 0, 0, 3, 40, 1, 1, 0);
  // Ten bytes cover the place and the start of the colour, enough to show that column 40 was
  // replaced by 1.
  EXPECT_EQ(t.line.sent.substr(0, 10), E + "[3;1f" + E + "[0;");
  EXPECT_EQ(t.s().CurRow, 4);
  EXPECT_EQ(t.s().CurCol, 1);
}

TEST(DisplayTextModes, LocalModeSendsNothingAndDisplayOffWritesNothing) {
  TestDoor t;
  t.Start(true, /*local=*/true);
  t.line.Open(1, 8, 0, 0, 2);  // even an open line must stay silent
  t.door.DisplayText("abc", 14, 0, 1, 1, 2, 2, 0, 0, 0);
  t.door.NewLines(2);
  t.door.ClearScreen();
  t.door.SendAnsiMusic("T120L4C");
  EXPECT_EQ(t.line.sent, "");

  TestDoor u;
  u.Start();
  u.s().LocalDisplay = 0;
  // The copy is taken before any output, so one comparison covers the whole local screen.
  terminal::Screen before = u.screen();
  before.SetColor(15, 0);  // the one local change: the colour is always left at 15 on 0
  u.door.DisplayText("abc", 14, 0, 0, 0, 2, 2, 0, 0, 0);
  u.door.NewLines(1);
  EXPECT_TRUE(u.screen() == before);
  // The place is still counted while nothing is drawn: three letters from column 2 lead to column
  // 5, and the new line adds a row.
  EXPECT_EQ(u.s().CurRow, 3);
  EXPECT_EQ(u.s().CurCol, 5);
}

TEST(DisplayTextModes, OutsideWindowWritesAtLocalCursorAndScrolls) {
  TestDoor t;
  t.Start();
  t.door.DisplayText("top", 7, 0, 0, 0, 1, 1, 0, 0, 0);
  // The scroll lifts the text to row 22 and leaves the local cursor on row 23, while CurRow still
  // advances to 24.
  t.door.DisplayText("last", 7, 0, 0, 0, 23, 1, 1, 0, 0);  // scrolls the window
  EXPECT_EQ(t.Text(22, 1, 4), "last");
  t.door.DisplayText("beyond", 7, 0, 0, 0, 0, 0, 0, 0, 0);  // CurRow 24: not in the window
  // Looking only at the last send works because a piece goes out as one send that begins with its
  // place.
  EXPECT_EQ(t.line.sends.back().substr(0, 7), E + "[24;1f");
  EXPECT_EQ(t.Text(23, 1, 6), "beyond") << "written where the local cursor stood";
  EXPECT_EQ(t.Text(24, 1, 6), "      ");
}

TEST(NewLinesTest, CountsAndColumn) {
  TestDoor t;
  t.Start();
  t.s().CurRow = 3;
  t.s().CurCol = 9;
  // Zero and negative counts send nothing and move nothing.
  t.door.NewLines(0);
  t.door.NewLines(-3);
  EXPECT_EQ(t.line.sent, "");
  t.door.NewLines(2);
  EXPECT_EQ(t.line.sent, "\r\n\r\n");
  EXPECT_EQ(t.s().CurRow, 5);
  // Unlike DisplayText's own line end, NewLines leaves CurCol as it was, so a following piece
  // placed at 0, 0 starts at column 9.
  EXPECT_EQ(t.s().CurCol, 9);
}

TEST(ClearScreenTest, BothScreens) {
  TestDoor t;
  t.Start();
  t.door.DisplayText("junk", 12, 4, 0, 0, 10, 10, 0, 0, 0);
  // The coloured piece's bytes are dropped so that only what ClearScreen sends is compared.
  t.ClearSent();
  t.door.ClearScreen();
  EXPECT_EQ(t.line.sent, E + "[1;37;40m" + E + "[2J");
  EXPECT_EQ(t.s().CurRow, 1);
  EXPECT_EQ(t.s().CurCol, 1);
  EXPECT_EQ(t.Row(10), std::string(80, ' '));
  EXPECT_EQ(t.Attr(10, 10), 0x07);
  for (int col : {30, 79})  // the status lines stand on light grey
    for (int row : {24, 25}) EXPECT_EQ((t.Attr(row, col) >> 4) & 7, 7) << row << "," << col;
  // Rows 24 and 25 lie outside the window, so ordinary text scrolls above the status lines without
  // moving them.
  EXPECT_EQ(t.screen().WindowTop(), 1);
  EXPECT_EQ(t.screen().WindowBottom(), 23);

  // A caller without ANSI gets a single form feed in place of the colour and erase sequences.
  TestDoor plain;
  plain.Start(false);
  plain.door.ClearScreen();
  EXPECT_EQ(plain.line.sent, "\f");
}

TEST(ClearScreenTest, CallerTerminalShowsPieces) {
  TestDoor t;
  t.Start();
  t.door.ClearScreen();
  t.door.DisplayText("Hello", 15, 1, 0, 0, 8, 27, 0, 0, 0);
  t.door.DisplayText("Blink", 14, 0, 1, 0, 9, 1, 0, 0, 0);
  // Here the sent bytes are interpreted as a terminal would, so the test checks what the caller
  // sees and not how it is encoded.
  CallerScreen caller;
  caller.Feed(t.line.sent);
  EXPECT_EQ(caller.Text(8, 27, 5), "Hello");
  EXPECT_EQ(caller.Cell(8, 27).fg, 15);
  EXPECT_EQ(caller.Cell(8, 27).bg, 4) << "ANSI 44 is blue (palette index 4)";
  EXPECT_TRUE(caller.Cell(9, 1).blink);
  // The remainder ignores brightness: the blinking piece sends no bold of its own, but bold from
  // the piece before may still be in force, giving 11 instead of 3.
  EXPECT_EQ(caller.Cell(9, 1).fg % 8, 3);
}

TEST(SendAnsiMusicTest, OneString) {
  TestDoor t;
  t.Start();
  t.door.SendAnsiMusic("T120L4CDE");
  EXPECT_EQ(t.line.sent, E + "[MT120L4CDE\x0e");
  // The music string goes only to the caller; none of it may appear as text on the local screen.
  EXPECT_EQ(t.Row(1), std::string(80, ' '));
}

struct DelayCase {
  int h, m, s, hh;
  uint16_t seconds;
  int eh, em, es, ehh;
};
void PrintTo(const DelayCase& c, std::ostream* os) { *os << testing_support::CaseName("At", c.h, c.m, c.s, c.hh, "For", c.seconds); }

class DelaySecondsClock : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelaySecondsClock, ReturnsAtTarget) {
  const DelayCase& c = GetParam();
  TestDoor t;
  t.Start();
  t.clock.Set(c.h, c.m, c.s, c.hh);
  t.door.DelaySeconds(c.seconds);
  // The hundredths must match too, since a delay counts from the exact starting time and not from
  // a whole second.
  platform::ClockReading r = t.clock.Now();
  EXPECT_EQ(r.hour, c.eh);
  EXPECT_EQ(r.minute, c.em);
  EXPECT_EQ(r.second, c.es);
  EXPECT_EQ(r.hundredths, c.ehh);
  EXPECT_EQ(t.waiter.waits, 0) << "no event wait inside a delay";
}

// The rows cross midnight, wait for nothing, cross an hour, and span more than one hour: 3725
// seconds are 1 hour, 2 minutes and 5 seconds, so 9:15:00 becomes 10:17:05.
INSTANTIATE_TEST_SUITE_P(Table, DelaySecondsClock,
                         ::testing::Values(DelayCase{23, 59, 58, 50, 3, 0, 0, 1, 50},
                                           DelayCase{10, 0, 0, 0, 0, 10, 0, 0, 0},
                                           DelayCase{10, 59, 30, 7, 45, 11, 0, 15, 7},
                                           DelayCase{9, 15, 0, 0, 3725, 10, 17, 5, 0}),
                         ::testing::PrintToStringParamName());

// A nap that wakes late, past the end of the target's hour (a busy machine),
// still ends the wait instead of missing the hour and waiting a day.
TEST(DelaySecondsLateWake, PastTheTargetsHourReturns) {
  TestDoor t;
  t.Start();
  t.clock.Set(10, 59, 58, 99);  // target 10:59:59.99, the hour's last hundredth
  t.clock.At(0.5, [&] { t.clock.Advance(0.6); });  // the sleeper wakes at 11:00:00.09
  t.door.DelaySeconds(1);
  EXPECT_LT(t.clock.Elapsed(), 2.0);
  // Hour 11 shows that the clock really passed the target's hour, so returning too early cannot
  // pass the test.
  EXPECT_EQ(t.clock.Now().hour, 11);
}

}  // namespace
