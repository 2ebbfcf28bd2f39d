// The sysop's keys as events: the console switches with the legend, the
// sysop's flag, F8, the local display switched off and on, the chat and the
// shell, on the fake clock with a prompt waiting as in a real visit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/run_time_error.h"
#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using namespace testing_support;

namespace {

const std::string E = "\x1b";
enum Scan { kF3 = 61, kF4 = 62, kF5 = 63, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kAltX = 45, kAltN = 49 };

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// A remote ANSI caller after start-up at 10:00 with an hour left, the keys
// enabled and the timer running, and a DOOR.SYS for an ending to write back.
struct Visit {
  TempDir dir;
  TestDoor t;
  explicit Visit(int16_t dropPcboard = 0) {
    t.Start();
    door::DoorState& s = t.s();
    s.ProgramTitle = "Trakka";
    s.ProgramVersion = " Ver 1.5";
    s.CallerName = "JANE DOE";
    s.NodeNumber = 3;
    s.MinutesAtEntry = 60;
    s.StartMinutes = static_cast<int16_t>(t.clock.Now().MinutesSinceMidnight());
    s.DropPcboard = dropPcboard;
    s.DropDoorSys = dropPcboard == 1 ? 0 : 1;
    s.SysopFlag = " ";
    s.DropFilePath = dir / (dropPcboard == 1 ? "PCBOARD.SYS" : "DOOR.SYS");
    t.door.EnableAllKeyEvents(true);
    t.door.StartTimer();
    t.door.ClearScreen();
    t.ClearSent();
  }
  void Press(int scan) {
    t.keyboard.PushScan(scan);
    t.door.ServeEvents();
  }
  // Keys typed at seconds after now, one key a character: by the sysop, or by the caller.
  void SysopAt(double at, const std::string& key) {
    t.clock.At(at, [this, key] { t.keyboard.Type(key); });
  }
  void SysopScanAt(double at, int scan) {
    t.clock.At(at, [this, scan] { t.keyboard.PushScan(scan); });
  }
  void CallerAt(double at, const std::string& bytes) {
    t.clock.At(at, [this, bytes] { t.line.Feed(bytes); });
  }
};

// --- F3, F4, F7 -----------------------------------------------------------

struct SwitchCase {
  const char* label;
  int scan;
  int16_t door::DoorState::*field;
  int column;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.label; }

class ConsoleSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ConsoleSwitches, ToggleTwiceShowingTheLegendsMark) {
  const SwitchCase& c = GetParam();
  Visit v;
  TestDoor& t = v.t;
  t.s().PrinterOn = t.s().PageBell = t.s().CallerAlarm = -1;

  v.Press(c.scan);
  EXPECT_EQ(t.s().*c.field, 0);
  EXPECT_EQ(t.s().HelpShown, 1);
  EXPECT_EQ(t.Text(25, c.column - 1, 3), "[N]");
  EXPECT_EQ(t.Text(25, 1, 10), "  F3=Print");

  v.Press(c.scan);  // the legend is drawn afresh, not hidden
  EXPECT_EQ(t.s().*c.field, -1);
  EXPECT_EQ(t.s().HelpShown, 1);
  EXPECT_EQ(t.Text(25, c.column - 1, 3), "[Y]");
  EXPECT_EQ(t.line.sent, "") << "the caller sees nothing";
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleSwitches,
                         ::testing::Values(SwitchCase{"F3", kF3, &door::DoorState::PrinterOn, 12},
                                           SwitchCase{"F4", kF4, &door::DoorState::PageBell, 24},
                                           SwitchCase{"F7", kF7, &door::DoorState::CallerAlarm, 47}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ConsoleSwitches, AnyValueButMinusOneTurnsOn) {
  Visit v;
  v.t.s().PrinterOn = 1;
  v.Press(kF3);
  EXPECT_EQ(v.t.s().PrinterOn, -1);
}

// --- Alt-X and Alt-N --------------------------------------------------------

struct FlagCase {
  const char* label;
  int16_t dropPcboard;
  std::vector<int> keys;
  std::vector<std::string> flags;  // after each key
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.label; }

class SysopFlagKeys : public ::testing::TestWithParam<FlagCase> {};

TEST_P(SysopFlagKeys, ToggleAndBlinkOnRow24) {
  const FlagCase& c = GetParam();
  Visit v(c.dropPcboard);
  TestDoor& t = v.t;
  const std::string row24 = t.Row(24);
  for (size_t i = 0; i < c.keys.size(); ++i) {
    v.Press(c.keys[i]);
    EXPECT_EQ(t.s().SysopFlag, c.flags[i]) << "after key " << i;
    if (c.dropPcboard == 1) {
      EXPECT_EQ(t.Text(24, 74, 1), c.flags[i]);
      EXPECT_EQ(t.Attr(24, 74), terminal::MakeAttr(16, 7)) << "black blinking on grey";
    } else {
      EXPECT_EQ(t.Row(24), row24);
    }
  }
  EXPECT_EQ(t.line.sent, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SysopFlagKeys,
    ::testing::Values(FlagCase{"Pcboard", 1, {kAltX, kAltX, kAltX, kAltN, kAltN}, {"X", " ", "X", "N", " "}},
                      FlagCase{"DoorSys", 0, {kAltX, kAltN}, {" ", " "}}),
    [](const auto& info) { return std::string(info.param.label); });

// --- F8 ---------------------------------------------------------------------

TEST(DumpCaller, GoodbyeAndBackToTheBbsWhileAPromptWaits) {
  Visit v;
  TestDoor& t = v.t;
  v.SysopScanAt(5, kF8);
  EXPECT_TRUE(EndsProgram([&] { t.door.GetInput(0); }));
  EXPECT_NE(t.line.sent.find("Thank you for using "), std::string::npos);
  EXPECT_TRUE(v.dir.Exists("DOOR.SYS"));
}

// --- F9 ---------------------------------------------------------------------

TEST(LocalDisplayKey, OffBlanksEverythingThenOnBringsFreshStatusLines) {
  Visit v;
  TestDoor& t = v.t;
  t.door.DisplayText("before", 14, 0, 0, 0, 5, 5, 0, 0, 0);
  t.ClearSent();

  v.Press(kF9);
  EXPECT_EQ(t.s().LocalDisplay, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(t.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(t.Attr(25, 1), terminal::MakeAttr(7, 0));
  EXPECT_FALSE(t.screen().CursorVisible());
  EXPECT_EQ(t.screen().CursorRow(), 1);
  EXPECT_EQ(t.screen().CursorCol(), 1);
  const terminal::Screen off = t.screen();

  // The caller's side goes on; the local screen stays blank, and no chat starts.
  t.door.DisplayText("during", 14, 0, 0, 0, 6, 5, 0, 0, 0);
  v.Press(kF10);
  t.clock.Advance(30);
  t.door.ServeEvents();  // a timer tick draws nothing either
  EXPECT_NE(t.line.sent.find("during"), std::string::npos);
  EXPECT_EQ(t.line.sent.find("Sysop CHAT"), std::string::npos);
  terminal::Screen expect = off;
  expect.SetColor(15, 0);  // the one trace DisplayText leaves: its colour
  EXPECT_TRUE(t.screen() == expect);

  // An F10 left unserved must not start a chat once the screen is back.
  (void)t.door.TakeLocalKey();
  v.Press(kF9);
  EXPECT_EQ(t.s().LocalDisplay, -1);
  EXPECT_EQ(t.Text(24, 1, 2), "3 ");
  EXPECT_EQ(t.Attr(24, 1), terminal::MakeAttr(14, 4));
  EXPECT_EQ(t.Text(25, 60, 9), "HOME=Help");
  EXPECT_EQ(t.Row(5), std::string(80, ' ')) << "what stood there before is not restored";
  EXPECT_TRUE(t.screen().CursorVisible());
  EXPECT_EQ(t.screen().CursorRow(), 1);
  EXPECT_EQ(t.screen().CursorCol(), 1);

  // F10 works again: a chat the sysop ends at once.
  t.keyboard.PushScan(kF10);
  t.keyboard.Push(E);
  t.door.ServeEvents();
  EXPECT_EQ(Count(t.line.sent, "Sysop CHAT active at "), 1u);
}

// --- F10 ----------------------------------------------------------------------

TEST(SysopChat, BothSidesTypeUntilTheSysopsEscAndTheMinutesComeBack) {
  Visit v;
  TestDoor& t = v.t;
  v.CallerAt(0.5, "ab");  // the prompt the chat interrupts
  v.SysopScanAt(1, kF10);
  v.CallerAt(120, "hello\r");
  v.CallerAt(130, E);       // the caller cannot end the chat
  v.SysopAt(360, "hi");
  v.SysopAt(361, "\r");
  v.SysopScanAt(600, kF10);  // no second chat inside the first
  v.CallerAt(610, "x");
  v.SysopAt(720, E);         // 10:12:00
  v.CallerAt(730, "\r");

  t.door.GetInput(0);

  EXPECT_EQ(t.s().InputText, "ab") << "the interrupted prompt gets its own line";
  EXPECT_EQ(t.s().ChatActive, 0);
  EXPECT_EQ(t.s().TimeAdjust, -12);
  EXPECT_EQ(t.s().MinutesLeft, 60) << "12 minutes more than without the chat";
  const std::string& sent = t.line.sent;
  EXPECT_EQ(Count(sent, "Sysop CHAT active at 10:00"), 1u);
  EXPECT_EQ(Count(sent, "Sysop CHAT ended at 10:12"), 1u);
  EXPECT_NE(sent.find(E + "[1;37;40mSysop CHAT active at 10:00\r\n"), std::string::npos);
  EXPECT_NE(sent.find(E + "[1;32;40mh"), std::string::npos) << "the caller's keys in light green";
  EXPECT_NE(sent.find(E + "[1;36;40mh"), std::string::npos) << "the sysop's in light cyan";

  // The caller's screen: the chat on a cleared screen, the lines one under another.
  CallerScreen caller;
  caller.Feed(sent);
  EXPECT_EQ(caller.Row(1), "Sysop CHAT active at 10:00");
  EXPECT_EQ(caller.Row(2), "hello");
  EXPECT_EQ(caller.Cell(2, 1).fg, 10);
  EXPECT_EQ(caller.Row(3), "hi");
  EXPECT_EQ(caller.Cell(3, 1).fg, 14) << "bright cyan on the caller's palette";
  EXPECT_EQ(caller.Row(4), "x");
  EXPECT_EQ(caller.Row(6), "Sysop CHAT ended at 10:12");
  // And the sysop's.
  EXPECT_EQ(t.Text(2, 1, 5), "hello");
  EXPECT_EQ(t.Attr(2, 1), terminal::MakeAttr(10, 0));
  EXPECT_EQ(t.Text(3, 1, 2), "hi");
  EXPECT_EQ(t.Attr(3, 1), terminal::MakeAttr(11, 0));
}

struct ChatTimeCase {
  const char* label;
  int hour, minute, second;
  double seconds;  // the chat's length in clock time
  int16_t adjust;
};

void PrintTo(const ChatTimeCase& c, std::ostream* os) { *os << c.label; }

class SysopChatTime : public ::testing::TestWithParam<ChatTimeCase> {};

TEST_P(SysopChatTime, ClockMinutesGivenBack) {
  const ChatTimeCase& c = GetParam();
  Visit v;
  TestDoor& t = v.t;
  t.clock.Set(c.hour, c.minute, c.second);
  t.s().StartMinutes = static_cast<int16_t>(c.hour * 60 + c.minute);
  t.door.StartTimer();
  t.s().TimeAdjust = 3;
  for (double at = 200; at < c.seconds; at += 200) v.SysopAt(at, ".");  // no idle timeout
  v.SysopAt(c.seconds, E);
  t.door.SysopChat();
  EXPECT_EQ(t.s().TimeAdjust, 3 + c.adjust);
  EXPECT_EQ(t.s().ChatActive, 0);
  EXPECT_DOUBLE_EQ(t.door.SecondsToTimerTick(t.door.Now()), 30.0) << "the timer restarted at the end";
}

INSTANTIATE_TEST_SUITE_P(Table, SysopChatTime,
                         ::testing::Values(ChatTimeCase{"TwelveMinutes", 10, 0, 0, 720, -12},
                                           ChatTimeCase{"OverMidnight", 23, 55, 0, 600, -10},
                                           ChatTimeCase{"SecondsAcrossAMinute", 10, 0, 50, 20, -1},
                                           ChatTimeCase{"WithinAMinute", 10, 0, 5, 40, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SysopChat, NoChatInsideAChatNorAfterOneEndedWithTheDisplayOff) {
  Visit v;
  TestDoor& t = v.t;
  t.s().InputText = "7";  // what the interrupted code last read
  t.keyboard.PushScan(kF10);
  t.keyboard.PushScan(kF9);  // off and on again inside the chat
  t.keyboard.PushScan(kF9);
  t.keyboard.PushScan(kF10);
  t.keyboard.PushScan(kF9);  // off again, then the sysop ends the chat
  t.keyboard.Push(E);
  t.door.ServeEvents();
  EXPECT_EQ(Count(t.line.sent, "Sysop CHAT active at "), 1u);
  EXPECT_EQ(Count(t.line.sent, "Sysop CHAT ended at "), 1u);
  EXPECT_EQ(t.s().InputText, "7");
  EXPECT_EQ(t.s().LocalDisplay, 0);

  v.Press(kF10);  // the sysop cannot see a chat: none starts
  (void)t.door.TakeLocalKey();
  EXPECT_EQ(Count(t.line.sent, "Sysop CHAT active at "), 1u);
  v.Press(kF9);
  t.keyboard.PushScan(kF10);
  t.keyboard.Push(E);
  t.door.ServeEvents();
  EXPECT_EQ(Count(t.line.sent, "Sysop CHAT active at "), 2u);
}

TEST(SysopChat, TimeRunningOutEndsTheVisitInsideTheChat) {
  Visit v;
  TestDoor& t = v.t;
  t.s().MinutesAtEntry = 3;
  for (double at = 100; at < 600; at += 100) v.SysopAt(at, ".");
  t.door.StartTimer();
  EXPECT_TRUE(EndsProgram([&] { t.door.SysopChat(); }));
  EXPECT_NE(t.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_EQ(t.line.sent.find("Sysop CHAT ended"), std::string::npos);
}

// --- F5 -------------------------------------------------------------------------

TEST(SysopShell, CallerToldTimerStoppedScreensClearedPromptResumes) {
  Visit v;
  TestDoor& t = v.t;
  v.CallerAt(0.5, "ab");
  v.SysopScanAt(1, kF5);
  bool timerStopped = false;
  std::string localRow1, sentBefore;
  t.shell.during = [&] {
    timerStopped = t.door.SecondsToTimerTick(t.door.Now()) < 0;
    localRow1 = t.Row(1);
    sentBefore = t.line.sent;
    t.clock.Advance(600);  // ten minutes in the shell
    t.clock.At(5, [&] { t.line.Feed("\r"); });
  };

  t.door.GetInput(0);

  EXPECT_EQ(t.shell.runs, 1);
  EXPECT_EQ(t.s().InputText, "ab") << "the Enter went to the prompt waiting before F5";
  EXPECT_TRUE(timerStopped);
  EXPECT_EQ(localRow1, std::string(80, ' ')) << "the local screen is cleared for the shell";
  EXPECT_NE(sentBefore.find(E + "[1;31;40mSysop has exited to DOS ...\r\n"), std::string::npos);
  EXPECT_EQ(t.s().MinutesLeft, 50) << "the time in the shell is not given back";
  EXPECT_GE(t.door.SecondsToTimerTick(t.door.Now()), 0) << "the timer runs again";

  const std::string after = t.line.sent.substr(sentBefore.size());
  EXPECT_EQ(after.substr(0, t.s().ClearSeq.size()), t.s().ClearSeq);
  CallerScreen caller;
  caller.Feed(after);
  EXPECT_EQ(caller.Row(3), std::string(25, ' ') + "I'm back. Thanks for waiting!");
  EXPECT_EQ(caller.Row(5), std::string(28, ' ') + "Press ENTER to continue");
  EXPECT_EQ(caller.Cell(3, 26).fg, 14) << "bright cyan on the caller's palette";
  EXPECT_EQ(t.Text(3, 26, 29), "I'm back. Thanks for waiting!");
  EXPECT_EQ(t.Text(5, 29, 23), "Press ENTER to continue");
  EXPECT_EQ(t.Attr(5, 29), terminal::MakeAttr(11, 0));
  EXPECT_EQ(t.Text(24, 1, 2), "3 ") << "the status lines are rebuilt";
}

TEST(SysopShell, AShellThatCannotStartIsARunTimeError) {
  Visit v;
  v.t.shell.during = [] { throw platform::RunTimeError{53}; };
  try {
    v.Press(kF5);
    ADD_FAILURE() << "the failure was swallowed";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.number, 53);
  }
}

}  // namespace
