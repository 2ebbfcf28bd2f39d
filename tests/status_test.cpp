// The time account, the low-time warnings and the expiry on the fake clock,
// and the sysop's status lines and key legend cell by cell.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "door/door.h"
#include "platform/clock.h"
#include "terminal/screen.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using namespace testing_support;

namespace {

// Drives door sessions on a fake clock and checks what the caller is sent and what the sysop sees
// on rows 24 and 25. Tests set fields of the door state directly, move the clock, then trigger an
// update by calling StatusUpdate or ClearScreen, or by serving events once StartTimer has run.
// Results are read back from the state's counters, from the bytes on the fake line, and from the
// characters and attributes of the local screen. Expiry ends the program, so tests that reach it
// wrap the call in EndsProgram. Parameterised tables hold the cases that share the same steps.
const std::string E = "\x1b";
// Black on light grey, the colour of both status rows apart from the first two columns of row 24,
// which use kNode.
const uint8_t kBar = terminal::MakeAttr(0, 7);
const uint8_t kNode = terminal::MakeAttr(14, 4);
// Foreground 16 is colour 0 plus 16 for blink, so this is kBar blinking.
const uint8_t kBlinkBar = terminal::MakeAttr(16, 7);

// Ordered by the time left: the index is 6 minus MinutesLeft. The number in the text is one lower
// than the account, so 6 minutes left gives index 0 and "[5] minutes", and 1 minute left already
// gives index 5, the expiry. Tests refer to these entries by index, so the order matters.
const char* const kTexts[] = {
    "WARNING: Time expires in [5] minutes .....", "WARNING: Time expires in [4] minutes .....",
    "WARNING: Time expires in [3] minutes .....", "WARNING: Time expires in [2] minutes .....",
    "WARNING: Time expires in [1] minute .....",  "Sorry, but your time has expired!"};

// Every warning or expiry text the caller receives, with the clock's HH:MM:SS.
class Warnings {
 public:
  // The callback keeps this object's address and a reference to the door, so a Warnings must stay
  // where it is while the line can still send. A text is recorded only when it arrives whole in
  // one send.
  explicit Warnings(TestDoor& t) {
    t.line.onSend = [this, &t](std::string_view bytes) {
      for (const char* text : kTexts)
        if (bytes.find(text) != std::string_view::npos)
          heard.emplace_back(platform::TimeText(t.clock.Now()), text);
    };
  }
  // Pairs of clock time and text, in the order they were sent; a repeated warning gives a repeated
  // entry.
  std::vector<std::pair<std::string, std::string>> heard;
};

// A remote ANSI caller with the door started at 10:00 and the given minutes,
// whose DOOR.SYS the expiry's DoorExit can write back.
struct Visit {
  // Declared before the door so that it is destroyed after it: the directory object outlives the
  // door that holds a path into it.
  TempDir dir;
  TestDoor t;
  explicit Visit(int minutes) {
    t.Start();
    t.s().MinutesAtEntry = static_cast<int16_t>(minutes);
    // 600 is 10:00, the hour the clock starts at, so no minutes are spent yet and MinutesLeft
    // begins equal to the given minutes.
    t.s().StartMinutes = 600;
    t.s().LogonMinutes = 590;
    t.s().DropDoorSys = 1;
    t.s().DropFilePath = dir / "DOOR.SYS";
  }
};

// 80 blanks with the pieces placed at their 1-based columns.
std::string Line(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string row(80, ' ');
  // Later pieces overwrite earlier ones where they overlap. A piece must start at column 1 or
  // higher and end by column 80, or the row would no longer be 80 long. For example, " 30X09:30"
  // at column 71 fills columns 71 to 79.
  for (const auto& [col, text] : pieces) row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

// --- the time account ------------------------------------------------------

struct AccountCase {
  const char* label;
  // A negative adjust gives the caller time: left is entry minus inDoor minus adjust, so 30 - 5 +
  // 10 = 35 in the SysopTookAndGave case.
  int start, logon, entry, adjust;  // minutes since midnight, minutes
  int hour, minute;                 // the clock at the update
  int inDoor, used, left;
};

// GoogleTest finds this overload by argument lookup and prints the label on a failure instead of
// the raw bytes of the struct.
void PrintTo(const AccountCase& c, std::ostream* os) { *os << c.label; }

class TimeAccount : public ::testing::TestWithParam<AccountCase> {};

// Both differences are taken across midnight. With a start at 23:58 (1438) and the clock at 00:03,
// the minutes in the door are 3 + 1440 - 1438 = 5; with a logon at 23:40 (1420), the minutes used
// are 23.
TEST_P(TimeAccount, ClockMinutesAcrossMidnight) {
  const AccountCase& c = GetParam();
  TestDoor t;
  t.Start();
  t.s().StartMinutes = static_cast<int16_t>(c.start);
  t.s().LogonMinutes = static_cast<int16_t>(c.logon);
  t.s().MinutesAtEntry = static_cast<int16_t>(c.entry);
  t.s().TimeAdjust = static_cast<int16_t>(c.adjust);
  t.clock.Set(c.hour, c.minute, 59, 99);  // seconds never count
  t.door.StatusUpdate();
  EXPECT_EQ(t.s().MinutesInDoor, c.inDoor);
  EXPECT_EQ(t.s().MinutesUsed, c.used);
  EXPECT_EQ(t.s().MinutesLeft, c.left);
  // The columns hold the number right-aligned in three places. Only one blank is added here, so
  // the used and left values in the table must have two or three digits.
  EXPECT_EQ(t.Text(24, 71, 3), (c.used < 100 ? " " : "") + std::to_string(c.used));
  EXPECT_EQ(t.Text(25, 71, 3), (c.left < 100 ? " " : "") + std::to_string(c.left));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TimeAccount,
    ::testing::Values(AccountCase{"StartedBeforeMidnight", 23 * 60 + 58, 23 * 60 + 40, 20, 0, 0, 3, 5, 23, 15},
                      AccountCase{"LoggedOnBeforeMidnight", 10, 23 * 60 + 50, 60, 0, 0, 20, 10, 30, 50},
                      AccountCase{"SysopTookAndGave", 600, 570, 30, -10, 10, 5, 5, 35, 35},
                      AccountCase{"NoLogonTime", 600, 0, 45, 5, 10, 0, 0, 600, 40}),
    [](const auto& info) { return std::string(info.param.label); });

// The most minutes 16 bits hold, and the sysop's Up on top: the account stays
// at 32767, on the status line and in the drop file, instead of wrapping to
// -32764.
TEST(TimeAccountLimit, StaysAtTheTopOfSixteenBits) {
  Visit v(32767);
  TestDoor& t = v.t;
  // Five minutes given on top of 32767 make 32772, one step past what an int16_t can hold.
  t.s().TimeAdjust = -5;
  t.door.StatusUpdate();
  EXPECT_EQ(t.s().MinutesLeft, 32767);
  EXPECT_EQ(t.Text(25, 71, 3).find('-'), std::string::npos) << t.Text(25, 71, 3);
}

// --- warnings and the expiry ----------------------------------------------

TEST(TimeWarnings, RunDownFromThirtyMinutes) {
  Visit v(30);
  TestDoor& t = v.t;
  Warnings w(t);
  t.door.StartTimer();
  // The timer ticks every 30 s; two more updates come from elsewhere (an arrow key, say).
  const bool ended = EndsProgram([&] {
    // 240 steps of 15 seconds cover an hour, which bounds the loop if no expiry comes. The expiry
    // is due at 10:29:00, on step 116.
    for (int i = 0; i < 4 * 60; ++i) {
      t.clock.Advance(15);
      const std::string now = platform::TimeText(t.clock.Now());
      // Both moments lie between ticks. At 10:24:45 there are still 6 minutes left and the first
      // warning is sent again; at 10:25:15 the warning for 5 minutes left has already gone out and
      // is not repeated.
      if (now == "10:24:45" || now == "10:25:15") t.door.StatusUpdate();
      t.door.ServeEvents();
    }
  });
  EXPECT_TRUE(ended);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"10:24:00", kTexts[0]}, {"10:24:30", kTexts[0]}, {"10:24:45", kTexts[0]},
      {"10:25:00", kTexts[1]}, {"10:26:00", kTexts[2]}, {"10:27:00", kTexts[3]},
      {"10:28:00", kTexts[4]}, {"10:29:00", kTexts[5]}};
  EXPECT_EQ(w.heard, expected);
  // The program ends with one minute still on the account, not at zero.
  EXPECT_EQ(t.s().MinutesLeft, 1);
}

TEST(TimeWarnings, OneWarningsBytesAndTheOutputPositionKept) {
  Visit v(30);
  TestDoor& t = v.t;
  t.s().CurRow = 12;
  t.s().CurCol = 30;
  t.screen().Locate(12, 30);
  t.clock.Set(10, 25, 0);
  // This is the state a warning at 6 minutes left leaves behind. At 10:25 the account stands at 5,
  // so the next text in the series is due.
  t.s().WarnState = 5;
  t.door.StatusUpdate();

  const std::string text = kTexts[1];
  const std::string& sent = t.line.sent;
  // The 19 bytes of the opening and the 3 of the ending must both fit, so that the two substr
  // checks below look at separate parts.
  ASSERT_GE(sent.size(), 22u);
  EXPECT_EQ(sent.substr(0, 19), "\r\n" + E + "[13;1f" + E + "[1;31;40m") << "a line, then row 13 in light red";
  EXPECT_EQ(sent.substr(sent.size() - 3), "\a\r\n") << "the beep, then the line's end";
  EXPECT_NE(sent.find(text), std::string::npos);
  EXPECT_EQ(t.s().WarnState, 4);
  // The interrupted code goes on where it was, on both screens.
  EXPECT_EQ(t.s().CurRow, 12);
  EXPECT_EQ(t.s().CurCol, 30);
  EXPECT_EQ(t.screen().CursorRow(), 12);
  EXPECT_EQ(t.screen().CursorCol(), 30);
  const std::string row13 = t.Row(13);
  const size_t at = row13.find(text);
  ASSERT_NE(at, std::string::npos) << row13;
  // find counts from 0 and screen columns from 1, hence the + 1.
  EXPECT_EQ(t.Attr(13, static_cast<int>(at) + 1), terminal::MakeAttr(12, 0));
}

// Giving time in the middle of the run-down must reset WarnState, so that the whole series starts
// over when the account falls to 6 again.
TEST(TimeWarnings, UpTwiceAtThreeMinutesStartsTheRunDownAgain) {
  Visit v(30);
  TestDoor& t = v.t;
  Warnings w(t);
  t.clock.Set(10, 27, 0);
  t.door.StatusUpdate();
  ASSERT_EQ(t.s().WarnState, 2);
  t.door.StartTimer();
  // Scan code 72 is the Up arrow; each press lowers TimeAdjust by 5, which gives the caller 5
  // minutes.
  t.keyboard.PushScan(72);
  t.keyboard.PushScan(72);
  // The carriage return comes later than the two queued arrows, so GetInput handles both before it
  // has a line to return with.
  t.clock.At(1, [&] { t.line.Feed("\r"); });
  t.door.GetInput(0);
  EXPECT_EQ(t.s().TimeAdjust, -10);
  // 30 at entry, minus 27 in the door, plus 10 given.
  EXPECT_EQ(t.s().MinutesLeft, 13);
  EXPECT_EQ(t.s().WarnState, 0);

  // The update at 10:27 was already recorded; without the clear, the loop below would stop at once
  // on that old entry.
  w.heard.clear();
  // Sixteen half-minute steps reach 10:35. The warning is due at 10:34, when 30 + 10 - 34 = 6
  // minutes are left.
  for (int i = 0; i < 2 * 8 && w.heard.empty(); ++i) {
    t.clock.Advance(30);
    t.door.ServeEvents();
  }
  ASSERT_FALSE(w.heard.empty());
  EXPECT_EQ(w.heard.front().first.substr(0, 5), "10:34") << "7 minutes after the 3-minute mark";
  EXPECT_EQ(w.heard.front().second, kTexts[0]);
}

struct EntryCase {
  int minutes;
  int text;  // index into kTexts, -1: none
  // The state expected after the first update, one below the minutes left when a warning was sent.
  // It is compared only when the program goes on.
  int16_t warnState;
  bool ends;
};
// PrintToStringParamName builds the test names from this output, so it must differ from case to
// case.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << testing_support::CaseName("Minutes", c.minutes, "Warned", c.warnState); }

class EntryWithLittleTime : public ::testing::TestWithParam<EntryCase> {};

// The first update is the ClearScreen that ends start-up.
TEST_P(EntryWithLittleTime, FirstUpdateWarnsForTheCount) {
  const EntryCase& c = GetParam();
  Visit v(c.minutes);
  TestDoor& t = v.t;
  Warnings w(t);
  EXPECT_EQ(EndsProgram([&] { t.door.ClearScreen(); }), c.ends);
  if (c.text < 0) {
    EXPECT_TRUE(w.heard.empty());
  } else {
    ASSERT_FALSE(w.heard.empty());
    EXPECT_EQ(w.heard.front().second, kTexts[c.text]);
  }
  if (!c.ends) {
    EXPECT_EQ(t.s().WarnState, c.warnState);
  }
}

// The clock stands at the start time, so the minutes column is also what is left at the first
// update. 7 is the highest count that stays silent here, 6 to 2 warn, and 1 or less ends the
// program, negative counts included.
INSTANTIATE_TEST_SUITE_P(Table, EntryWithLittleTime,
                         ::testing::Values(EntryCase{7, -1, 0, false}, EntryCase{6, 0, 5, false},
                                           EntryCase{5, 1, 4, false}, EntryCase{4, 2, 3, false},
                                           EntryCase{2, 4, 1, false}, EntryCase{1, 5, 0, true},
                                           EntryCase{0, 5, 0, true}, EntryCase{-3, 5, 0, true}),
                         ::testing::PrintToStringParamName());

// After the warning at 5 left, WarnState is 4. The clock then jumps past 4 left, and neither 3 nor
// 2 left produces a text; the expiry does not depend on the series and still comes.
TEST(TimeWarnings, ACountSkippedSilencesTheRestUntilExpiry) {
  Visit v(30);
  TestDoor& t = v.t;
  Warnings w(t);
  t.clock.Set(10, 25, 0);
  t.door.StatusUpdate();  // 5 left: "[4] minutes"
  t.clock.Set(10, 27, 0);
  t.door.StatusUpdate();  // 3 left, but the "[3]" count was never seen
  t.clock.Set(10, 28, 0);
  t.door.StatusUpdate();
  t.clock.Set(10, 29, 0);
  EXPECT_TRUE(EndsProgram([&] { t.door.StatusUpdate(); }));
  ASSERT_EQ(w.heard.size(), 2u);
  EXPECT_EQ(w.heard[0].second, kTexts[1]);
  EXPECT_EQ(w.heard[1].second, kTexts[5]);
}

TEST(TimeWarnings, DisplayOffStillWarnsAndEndsButDrawsNothing) {
  Visit v(30);
  TestDoor& t = v.t;
  t.s().LocalDisplay = 0;
  t.s().HelpShown = 1;
  Warnings w(t);
  // A copy of the whole screen, compared at the end to prove that neither the updates nor the two
  // toggles drew on it.
  const terminal::Screen before = t.screen();
  t.clock.Set(10, 24, 0);
  t.door.StatusUpdate();
  t.door.ToggleHelpLines();
  // One toggle giving 0 shows that the update before it left the flag at 1. With the display on, a
  // timer tick clears the flag, as the legend test checks.
  EXPECT_EQ(t.s().HelpShown, 0);
  t.door.ToggleHelpLines();
  EXPECT_EQ(t.s().HelpShown, 1);
  t.clock.Set(10, 29, 0);
  EXPECT_TRUE(EndsProgram([&] { t.door.StatusUpdate(); }));
  ASSERT_EQ(w.heard.size(), 2u);
  EXPECT_EQ(w.heard[1].second, kTexts[5]);
  // The goodbye writes nothing locally either, so the screen is as it was
  // but for the colour DisplayText leaves.
  terminal::Screen expect = before;
  expect.SetColor(15, 0);
  EXPECT_TRUE(t.screen() == expect);
}

// --- the status lines ------------------------------------------------------

void PcboardCaller(door::DoorState& s) {
  s.NodeNumber = 7;
  s.ConnectSpeed = "9600";
  s.ErrorCorrected = 1;
  s.CallerName = "JOHN Q CALLER";
  s.ProgramTitle = "Trakka";
  s.ProgramVersion = " Ver 1.5";
  s.DropPcboard = 1;
  s.DropDoorSys = 0;
  s.SysopFlag = "X";
  s.LogonTime = "09:30";
  // 09:30 in minutes. With the clock at 10:00 this makes 30 used, and MinutesAtEntry leaves 60.
  s.LogonMinutes = 570;
  s.LastCallDate = "03-14-90";
  s.SecurityLevel = 110;
  s.TimesOn = 5;
  s.Uploads = 3;
  s.Downloads = 4;
  s.MinutesAtEntry = 60;
  s.StartMinutes = 600;
  // Flags follow the BASIC style: -1 is on and 0 is off, shown as Y and N in the key legend.
  s.PrinterOn = -1;
  s.PageBell = 0;
  s.CallerAlarm = -1;
}

void DoorSysCaller(door::DoorState& s) {
  // Fields not set again below carry over, among them ErrorCorrected and SysopFlag. The expected
  // row 24 therefore proves that they are held back here: no E after LOCAL, and a blank in column
  // 74.
  PcboardCaller(s);
  s.NodeNumber = 12;
  s.ConnectSpeed = "LOCAL";
  s.LocalMode = 1;  // error correction shows only for a remote caller
  s.CallerName = "ABCDEFGHIJKLMNOPQRSTUV";  // ends at column 32
  s.DropPcboard = 0;
  s.DropDoorSys = 1;
  s.AnsiMode = 0;
  s.LogonTime = "14:32";
  s.LogonMinutes = 0;
  s.SecurityLevel = -5;
  s.TimesOn = 1234;
  s.Downloads = -1;
  s.MinutesAtEntry = 1000;
  s.StartMinutes = 600;
  s.PageBell = -1;
  s.CallerAlarm = 0;
}

struct LinesCase {
  const char* label;
  void (*setUp)(door::DoorState&);
  std::string row24, row25;
  // The column of the sysop flag, the X between the used minutes and the logon time, when it is
  // drawn.
  int blinkCol;  // 0: none
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class StatusLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(StatusLines, CellByCell) {
  const LinesCase& c = GetParam();
  TestDoor t;
  t.Start();
  c.setUp(t.s());
  // The used and left minutes and the time on row 25 all come from the clock, so it is pinned
  // before ClearScreen draws the rows.
  t.clock.Set(10, 0, 0);
  t.door.ClearScreen();
  EXPECT_EQ(t.Row(24), c.row24);
  EXPECT_EQ(t.Row(25), c.row25);
  for (int col = 1; col <= 80; ++col) {
    uint8_t expect = col <= 2 ? kNode : (col == c.blinkCol ? kBlinkBar : kBar);
    EXPECT_EQ(t.Attr(24, col), expect) << "row 24, column " << col;
    EXPECT_EQ(t.Attr(25, col), kBar) << "row 25, column " << col;
  }
}

// The second caller pushes the fields to their limits. The 22-letter name moves the title to
// column 35, and 1000 minutes left do not fit in three columns: a % marks the overflow and the
// time at column 75 takes the place of the last digit.
INSTANTIATE_TEST_SUITE_P(
    Callers, StatusLines,
    ::testing::Values(
        LinesCase{"Pcboard", PcboardCaller,
                  Line({{1, "7 (9600E) JOHN Q CALLER"}, {32, "Trakka Ver 1.5"}, {71, " 30X09:30"}}),
                  Line({{1, "G (03-14-90)  Sec(0)=110"},
                        {27, "Times On= 5   Up:Dn=3:4"},
                        {60, "HOME=Help"},
                        {71, " 60 10:00"}}),
                  74},
        LinesCase{"DoorSys", DoorSysCaller,
                  Line({{1, "12(LOCAL) ABCDEFGHIJKLMNOPQRSTUV  Trakka Ver 1.5"}, {71, "600 14:32"}}),
                  Line({{1, "A (03-14-90)  Sec(0)=-5"},
                        {27, "Times On=1,234  Up:Dn=3:-1"},
                        {60, "HOME=Help"},
                        {71, "%10010:00"}}),
                  0}),
    [](const auto& info) { return std::string(info.param.label); });

// The title stays at column 32 while the name ends by column 31, even with no blank between them.
// A longer name pushes it to two blanks after its end: 22 letters from column 11 end at 32, giving
// 35, and 40 letters end at 50, giving 53.
TEST(StatusLinesTitle, StartsAtItsColumnUnlessTheNameReachesIt) {
  const struct {
    size_t nameLength;  // the name starts at column 11
    int titleCol;
    std::string before;  // the two columns before the title
  } cases[] = {{1, 32, "  "}, {21, 32, "NN"}, {22, 35, "  "}, {40, 53, "  "}};
  for (const auto& c : cases) {
    TestDoor t;
    t.Start();
    PcboardCaller(t.s());
    t.s().CallerName = std::string(c.nameLength, 'N');
    t.door.ClearScreen();
    EXPECT_EQ(t.Text(24, c.titleCol - 2, 16), c.before + "Trakka Ver 1.5") << c.nameLength;
  }
}

TEST(StatusLinesDrawing, LeavesTheTextWindowItsColourAndTheCursorAlone) {
  TestDoor t;
  t.Start();
  PcboardCaller(t.s());
  t.door.ClearScreen();
  terminal::Screen& scr = t.screen();
  scr.Locate(5, 1);
  scr.Write(std::string(80, 'x'));  // the cursor waits to wrap at column 80
  t.s().CurRow = 5;
  // Column 81 is how the door state records a full row whose wrap is still pending.
  t.s().CurCol = 81;
  scr.SetColor(14, 1);
  t.door.StatusUpdate();
  EXPECT_EQ(scr.WindowTop(), 1);
  EXPECT_EQ(scr.WindowBottom(), 23);
  // The 14 on 1 set directly on the screen does not last; the update leaves 7 on 0 behind.
  EXPECT_EQ(scr.Attr(), terminal::MakeAttr(7, 0));
  // If the update had placed the cursor at column 80 again, the pending wrap would be lost and the
  // y would overwrite the last x.
  scr.Write("y");
  EXPECT_EQ(t.Text(5, 80, 1), "x") << "the pending wrap survived";
  EXPECT_EQ(t.Text(6, 1, 1), "y");
}

// --- the key legend --------------------------------------------------------

const std::string kKeysRow =
    "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat ";

struct LegendCase {
  const char* label;
  void (*setUp)(door::DoorState&);
  std::string row24, row25;
};

void PrintTo(const LegendCase& c, std::ostream* os) { *os << c.label; }

class HelpLegend : public ::testing::TestWithParam<LegendCase> {};

// Toggles the legend on and off, then on again for the timer to remove. The status rows saved
// before the first toggle are the reference for both returns.
TEST_P(HelpLegend, CellByCellThenBackToTheStatusLines) {
  const LegendCase& c = GetParam();
  TestDoor t;
  t.Start();
  c.setUp(t.s());
  t.door.ClearScreen();
  const std::string status24 = t.Row(24), status25 = t.Row(25);
  t.s().CurRow = 7;
  t.s().CurCol = 9;
  t.screen().Locate(7, 9);
  // Hidden on purpose: the toggle must put the cursor back in its place and also leave it visible.
  t.screen().ShowCursor(false);

  t.door.ToggleHelpLines();
  EXPECT_EQ(t.s().HelpShown, 1);
  EXPECT_EQ(t.Row(24), c.row24);
  EXPECT_EQ(t.Row(25), c.row25);
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(t.Attr(24, col), col <= 2 ? kNode : kBar) << "row 24, column " << col;
    EXPECT_EQ(t.Attr(25, col), kBar) << "row 25, column " << col;
  }
  EXPECT_EQ(t.screen().CursorRow(), 7);
  EXPECT_EQ(t.screen().CursorCol(), 9);
  EXPECT_TRUE(t.screen().CursorVisible());
  EXPECT_EQ(t.line.sent.find("F3=Print"), std::string::npos) << "the legend is the sysop's alone";

  t.door.ToggleHelpLines();
  EXPECT_EQ(t.s().HelpShown, 0);
  EXPECT_EQ(t.Row(24), status24);
  EXPECT_EQ(t.Row(25), status25);

  // Shown again, the next timer tick puts the status lines back.
  t.door.ToggleHelpLines();
  t.door.StartTimer();
  // One tick of the 30-second timer, small enough that the clock goes only from 10:00:00 to
  // 10:00:30. The minute shown on row 25 is unchanged, so the saved rows still match.
  t.clock.Advance(30);
  t.door.ServeEvents();
  EXPECT_EQ(t.s().HelpShown, 0);
  EXPECT_EQ(t.Row(24), status24);
  EXPECT_EQ(t.Row(25), status25);
}

// The bytes \x18 to \x1b are the up, down, right and left arrows of the PC character set. The two
// callers get different wording on row 24, while row 25 differs only in the Page and Alarm flags;
// Print is Y for both because DoorSysCaller keeps that setting from PcboardCaller.
INSTANTIATE_TEST_SUITE_P(
    Callers, HelpLegend,
    ::testing::Values(
        LegendCase{"Pcboard", PcboardCaller,
                   "7 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
                   "\x1b = Level- ",
                   kKeysRow},
        LegendCase{"DoorSys", DoorSysCaller,
                   "12 \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = "
                   "Subtract Level  ",
                   "  F3=Print[Y]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat "}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
