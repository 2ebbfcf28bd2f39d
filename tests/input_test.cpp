// GetInput, KeyboardTimeout and CarrierLost: what the caller receives, what
// the local screen shows, and when the visit ends, on the fake clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "door/door.h"
#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/test_door.h"

using testing_support::CallerScreen;
using testing_support::EndsProgram;
using testing_support::TestDoor;

namespace {

using namespace std::string_literals;

const std::string E = "\x1b";
// Searched for with find, so colour codes and padding around it in the sent bytes do not matter.
const char* const kTimeoutLine = "Keyboard timeout after 5 minutes . . .";

// The echo of one key at a place, in light green (caller) or light cyan (sysop).
std::string Echo(int row, int col, char c, bool sysop) {
  // Adding '\0' as a char appends a real NUL byte, which every expected echo must end with. From
  // its colour sequence on, an echo is 12 bytes: ESC, nine for "[1;36;40m", the character and the
  // NUL. ChatInsideGetInput relies on that length.
  return E + "[" + std::to_string(row) + ";" + std::to_string(col) + "f" + E +
         (sysop ? "[1;36;40m" : "[1;32;40m") + c + '\0';
}

// One arrival of input. The key may hold several bytes that come at the same moment, such as
// "x\r"; a scan code is written as NUL plus the code.
struct Stroke {
  double at;     // seconds after the start
  bool sysop;    // local keyboard, else the caller's line
  std::string key;
};

// Queues the strokes on the fake clock, so call it before GetInput, which then meets them as time
// passes. Each callback copies its stroke because it runs after the loop, often when the vector is
// already gone; the door is held by reference and must outlive the callbacks.
void Script(TestDoor& t, const std::vector<Stroke>& strokes) {
  for (const Stroke& k : strokes) {
    t.clock.At(k.at, [&t, k] {
      if (k.sysop) t.keyboard.Push(k.key);
      else t.line.Feed(k.key);
    });
  }
}

// Records when the timeout line went to the caller (seconds of fake time, <0: never).
class TimeoutWatch {
 public:
  // Takes over the line's onSend hook, so a test cannot set a hook of its own beside it. The hook
  // keeps this object's address: the watch must stay in place while the door sends. The at_ < 0
  // test keeps the first sighting if the text goes out again.
  explicit TimeoutWatch(TestDoor& t) : t_(t) {
    t.line.onSend = [this](std::string_view bytes) {
      if (at_ < 0 && bytes.find(kTimeoutLine) != std::string_view::npos) at_ = t_.clock.Elapsed();
    };
  }
  double at() const { return at_; }

 private:
  TestDoor& t_;
  // Negative as the "not seen" mark, since zero is a possible elapsed time.
  double at_ = -1;
};

// --- one line typed from both sides ---------------------------------------

class LineFromBothSides : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

// Keys a, b, backspace (BS, or DEL as today's terminals send it), c, Enter;
// the parameter names who types each (C caller, S sysop).
TEST_P(LineFromBothSides, EchoRubOutAndLineBreak) {
  // Character i of who names the typist of keys[i], so both have five entries.
  const auto& [who, del] = GetParam();
  const std::string keys[] = {"a", "b", del ? "\x7f" : "\b", "c", "\r"};
  TestDoor t;
  t.Start();
  t.s().CurRow = 5;
  t.s().CurCol = 10;
  std::vector<Stroke> strokes;
  // Keys land at 1, 2, 3, 4 and 5 s: a, b, the rub-out, c, Enter.
  for (int i = 0; i < 5; ++i) strokes.push_back({1.0 + i, who[i] == 'S', keys[i]});
  Script(t, strokes);
  std::string afterRubOut;
  // 3.5 s lies between the rub-out at 3 s and the c at 4 s, the one moment when the blanked cell
  // can be seen before c covers it.
  t.clock.At(3.5, [&] { afterRubOut = t.Text(5, 10, 2); });

  t.door.GetInput(0);

  EXPECT_EQ(t.s().InputText, "ac");
  EXPECT_EQ(afterRubOut, "a ") << "the local rub-out blanks the b";
  EXPECT_EQ(t.Text(5, 10, 3), "ac ");
  EXPECT_EQ(t.Attr(5, 10), terminal::MakeAttr(who[0] == 'S' ? 11 : 10, 0));
  // Column 11 held b first, then c, so its colour follows who[3] and not who[1]. With "CSCSC" the
  // a is light green (10) and the c light cyan (11).
  EXPECT_EQ(t.Attr(5, 11), terminal::MakeAttr(who[3] == 'S' ? 11 : 10, 0));
  // The rub-out is the same three bytes for BS and DEL and for either typist, with no position or
  // colour of its own.
  EXPECT_EQ(t.line.sent, Echo(5, 10, 'a', who[0] == 'S') + Echo(5, 11, 'b', who[1] == 'S') +
                             "\b \b" + Echo(5, 11, 'c', who[3] == 'S') + "\r\n");
  // The column goes 10, 11, 12 with a and b, back to 11 with the rub-out, and to 12 with c.
  EXPECT_EQ(t.s().CurCol, 12) << "two columns on; the line break leaves the column";
  EXPECT_EQ(t.s().CurRow, 6);
  // Six events are scheduled, five keys and the look at 3.5 s; the bound leaves a little room but
  // fails a loop that polls.
  EXPECT_LE(t.waiter.waits, 10) << "the wait blocks until the next key instead of spinning";

  // Replays the sent bytes on an emulated terminal, so the check covers what they draw and not
  // just their spelling.
  CallerScreen caller;
  caller.Feed(t.line.sent);
  EXPECT_EQ(caller.Text(5, 10, 3), "ac ");
}

INSTANTIATE_TEST_SUITE_P(Who, LineFromBothSides,
                         ::testing::Combine(::testing::Values("CCCCC", "SSSSS", "CSCSC", "SCSCS"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param) + (std::get<1>(info.param) ? "Del" : "Bs");
                         });

// --- what the caller's bytes do ---------------------------------------------

struct RemoteCase {
  std::string bytes;
  // With 0 the rows below end at Enter; a positive value ends the input as soon as that many
  // characters are accepted.
  int16_t maximum;
  std::string input;  // InputText afterwards; every character of it echoed once
  size_t left;        // bytes still waiting afterwards
};
// PrintToStringParamName makes the test's name from this output, so it has to differ between rows
// and use characters that gtest allows in names.
void PrintTo(const RemoteCase& c, std::ostream* os) { *os << testing_support::CaseName(c.bytes, "Most", c.maximum); }

class RemoteBytes : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(RemoteBytes, InputAndEcho) {
  const RemoteCase& c = GetParam();
  TestDoor t;
  t.Start();
  // Everything is waiting before GetInput starts, so what is still in rx afterwards shows exactly
  // where it stopped reading.
  t.line.Feed(c.bytes);
  t.door.GetInput(c.maximum);
  EXPECT_EQ(t.s().InputText, c.input);
  std::string expect;
  for (size_t i = 0; i < c.input.size(); ++i)
    expect += Echo(1, static_cast<int>(1 + i), c.input[i], false);
  // The line break also follows an input ended by its maximum. For "abc" with 2, the caller gets a
  // at column 1, b at column 2 and CR LF, while c stays unread for the next input.
  EXPECT_EQ(t.line.sent, expect + "\r\n");
  EXPECT_EQ(t.line.rx.size(), c.left);
}

// The row with ignored bytes needs the s suffix, or its leading NUL would end the string at once.
// Its NUL, 30, 128, 255 and ESC neither echo nor count toward the maximum of 1, which z then
// fills. In the arrow row the "[A" behind the dropped ESC is kept as ordinary text.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteBytes,
    ::testing::Values(RemoteCase{"x", 1, "x", 0},                   // single key
                      RemoteCase{"\r", 1, "", 0},                   // Enter alone
                      RemoteCase{"abc", 2, "ab", 1},                // ends at the maximum
                      RemoteCase{"\x1b[A\r", 0, "[A", 0},           // an arrow key: ESC dropped
                      RemoteCase{"\x7f\r", 0, "", 0},             // DEL rubs out, as BS does
                      RemoteCase{"\x1f\r", 0, "\x1f", 0},           // so is 31
                      RemoteCase{"\0\x1e\x80\xff\x1bz"s, 1, "z", 0},  // ignored bytes
                      RemoteCase{"\b\bq\r", 0, "q", 0}),
                         ::testing::PrintToStringParamName());           // backspace on an empty line

// A paste far longer than any answer: the answer stops at 255 characters,
// the rest is read and dropped without an echo, and no echo is placed off
// the 80 x 25 screen (past column 80 they all go to column 80).
TEST(LongAnswer, StopsGrowingAndNeverEchoesOffTheScreen) {
  TestDoor t;
  t.Start();
  t.line.Feed(std::string(40000, 'a') + "\r");
  t.door.GetInput(0);
  EXPECT_EQ(t.s().InputText, std::string(255, 'a'));
  // The surplus 39745 characters and the Enter are consumed too; left behind, they would answer
  // the questions that follow.
  EXPECT_TRUE(t.line.rx.empty());
  std::string expect;
  // Echoes 1 to 79 go to their own columns, and the remaining 176 all go to column 80.
  for (int i = 1; i <= 255; ++i) expect += Echo(1, i < 80 ? i : 80, 'a', false);
  EXPECT_EQ(t.line.sent, expect + "\r\n");
}

// keys and placed run in parallel, one place for each key. The final Enter is added by the test
// and has no place.
struct EchoPlaceCase {
  const char* name;
  int row, col;   // the output position before the keys
  std::string keys;
  // Row and column of each echo; for a rub-out, the cell it addresses
  // ({0, 0}: BS, blank, BS; none at all for a key that rubs out nothing).
  std::vector<std::pair<int, int>> placed;
};
void PrintTo(const EchoPlaceCase& c, std::ostream* os) { *os << c.name; }

class EchoPlace : public ::testing::TestWithParam<EchoPlaceCase> {};

TEST_P(EchoPlace, StaysOnTheScreen) {
  const EchoPlaceCase& c = GetParam();
  TestDoor t;
  t.Start();
  // The positions are 16-bit, so 32767 is the largest column that can be set, and one more step
  // would overflow it.
  t.s().CurRow = static_cast<int16_t>(c.row);
  t.s().CurCol = static_cast<int16_t>(c.col);
  t.line.Feed(c.keys + "\r");
  t.door.GetInput(0);
  std::string expect;
  for (size_t i = 0; i < c.placed.size(); ++i) {
    const auto [row, col] = c.placed[i];
    const std::string at = E + "[" + std::to_string(row) + ";" + std::to_string(col) + "f";
    // A rub-out left of column 80 is relative: BS, blank, BS. On column 80 the cell is addressed
    // before and after the blank, because a terminal that has just written its last column may
    // keep the cursor there, and a BS would then blank column 79.
    if (c.keys[i] != '\b') expect += Echo(row, col, c.keys[i], false);
    else expect += row == 0 ? std::string("\b \b") : at + " " + at;
  }
  EXPECT_EQ(t.line.sent, expect + "\r\n");
}

// BelowTheScreen starts on row 30 and echoes on row 25 with its columns unchanged. In
// RubOutLeftOf80, a and b take columns 78 and 79, two plain rub-outs step back over them, and c
// lands on 78 again.
INSTANTIATE_TEST_SUITE_P(
    Table, EchoPlace,
    ::testing::Values(EchoPlaceCase{"ToColumn80", 1, 78, "abcd", {{1, 78}, {1, 79}, {1, 80}, {1, 80}}},
                      EchoPlaceCase{"BelowTheScreen", 30, 5, "ab", {{25, 5}, {25, 6}}},
                      EchoPlaceCase{"AColumnAboutToWrap", 3, 32767, "x", {{3, 80}}},
                      EchoPlaceCase{"RubOutOnColumn80", 2, 80, "ab\bc", {{2, 80}, {2, 80}, {2, 80}, {2, 80}}},
                      EchoPlaceCase{"RubOutLeftOf80", 2, 78, "ab\b\bc", {{2, 78}, {2, 79}, {0, 0}, {0, 0}, {2, 78}}}),
    testing_support::ByName());

// --- rub-outs: DEL as BS, and the cursor after the clamp at column 80 --------

struct RubOutCase {
  const char* name;
  std::string keys;   // typed at row 17, column 54 (after the main menu's prompt)
  std::string input;  // InputText afterwards
  // Differs from input once the line runs past column 80, since the later characters share that
  // one cell.
  std::string shown;  // row 17 from column 54 to 80 on both screens, blanks cut
};

std::string Times(int n, const std::string& s) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

std::string RightTrimmed(std::string s) {
  // For a string of blanks, or an empty one, find_last_not_of gives npos, and npos + 1 is 0, so
  // the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void PrintTo(const RubOutCase& c, std::ostream* os) { *os << c.name; }

class RubOuts : public ::testing::TestWithParam<std::tuple<RubOutCase, bool>> {};

// The caller's keys fed at once, or one byte per pass of the wait; the
// caller's screen is libvterm's, the sysop's the local console.
TEST_P(RubOuts, LineAndBothScreens) {
  const auto& [c, byteByByte] = GetParam();
  TestDoor t;
  t.Start();
  t.s().CurRow = 17;
  t.s().CurCol = 54;
  // The two ways of feeding must give the same result, whether the rub-outs are read in one burst
  // or each on its own. At 10 ms a byte the longest row, 602 bytes, ends at about 7 s, far from
  // the idle timeout.
  if (byteByByte) {
    for (size_t i = 0; i < c.keys.size(); ++i)
      t.clock.At(1.0 + 0.01 * static_cast<double>(i), [&t, k = c.keys[i]] { t.line.Feed(std::string(1, k)); });
  } else {
    t.line.Feed(c.keys);
  }
  t.door.GetInput(0);
  EXPECT_EQ(t.s().InputText, c.input);
  CallerScreen caller;
  caller.Feed(t.line.sent);
  // 27 columns from 54 reach exactly to column 80.
  EXPECT_EQ(RightTrimmed(caller.Text(17, 54, 27)), c.shown) << "the caller's screen";
  EXPECT_EQ(RightTrimmed(t.Text(17, 54, 27)), c.shown) << "the local screen";
}

// In ThirtyAFiveBsB, characters 27 to 30 share column 80. The first rub-out blanks it, the next
// three shorten the line without a visible change, and the fifth blanks column 79, where b then
// lands: 25 a's and b. With 300 a's the line holds 255, so the last 45 rub-outs find it empty. The
// literals are split after \x7f because a following digit would be read as part of the hex escape.
const RubOutCase kRubOuts[] = {
    {"FiveDelTen", "5\x7f" "10\r", "10", "10"},
    {"FifteenDelZero", "15\x7f" "0\r", "10", "10"},
    {"FifteenBsZero", "15\b0\r", "10", "10"},
    // 27 echoes reach column 80; the three after it land there too.
    {"ThirtyAThirtyBsFour", Times(30, "a") + Times(30, "\b") + "4\r", "4", "4"},
    {"ThirtyAThirtyDelFour", Times(30, "a") + Times(30, "\x7f") + "4\r", "4", "4"},
    {"ThreeHundredAThreeHundredBsFour", Times(300, "a") + Times(300, "\b") + "4\r", "4", "4"},
    {"FillTo80AndRubOutAll", Times(27, "a") + Times(27, "\b") + "x\r", "x", "x"},
    // The first rub-out blanks column 80; the echoes it covered show nowhere.
    {"ThirtyAOneBsB", Times(30, "a") + "\bb\r", Times(29, "a") + "b", Times(26, "a") + "b"},
    {"ThirtyAFourBsB", Times(30, "a") + Times(4, "\b") + "b\r", Times(26, "a") + "b", Times(26, "a") + "b"},
    {"ThirtyAFiveBsB", Times(30, "a") + Times(5, "\b") + "b\r", Times(25, "a") + "b", Times(25, "a") + "b"},
};

INSTANTIATE_TEST_SUITE_P(Table, RubOuts, ::testing::Combine(::testing::ValuesIn(kRubOuts), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RubOutCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "ByteByByte" : "Whole");
                         });

// PauseInput suppresses the line break of one input and is cleared by it, so the second, identical
// call sends CR LF again.
TEST(PauseInputFlag, EndsWithoutLineBreakOnce) {
  TestDoor t;
  t.Start();
  t.s().PauseInput = 1;
  t.line.Feed("\r");
  t.door.GetInput(1);
  EXPECT_EQ(t.line.sent, "");
  EXPECT_EQ(t.s().PauseInput, 0);
  t.line.Feed("\r");
  t.door.GetInput(1);
  EXPECT_EQ(t.line.sent, "\r\n");
}

// --- the sysop's keys ------------------------------------------------------

TEST(LocalEsc, EndsInputOnlyInChat) {
  // Outside chat the sysop's ESC leaves no trace in the text, and the input goes on to x and
  // Enter.
  TestDoor t;
  t.Start();
  t.keyboard.Push("\x1b");
  t.keyboard.Type("x\r");
  t.door.GetInput(0);
  EXPECT_EQ(t.s().InputText, "x");

  TestDoor chat;
  chat.Start();
  chat.s().ChatActive = 1;
  chat.s().PauseInput = 1;
  chat.keyboard.Type("a\x1b" "b\r");
  chat.door.GetInput(0);
  // In chat the ESC replaces the a already typed, so the caller of GetInput can tell an ended chat
  // from a typed line. The b and Enter behind it play no part in the result.
  EXPECT_EQ(chat.s().InputText, "\x1b");
  EXPECT_EQ(chat.s().PauseInput, 1) << "left untouched";
  EXPECT_EQ(chat.line.sent, Echo(1, 1, 'a', true)) << "returns at once, with no line break";
}

// The expected values count from the 10 and 20 that the test sets before the key.
struct ArrowCase {
  int scan;
  int timeAdjust, securityLevel;
};
void PrintTo(const ArrowCase& c, std::ostream* os) { *os << testing_support::CaseName("Scan", c.scan); }

class ArrowKeys : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowKeys, TimeAndSecurity) {
  const ArrowCase& c = GetParam();
  TestDoor t;
  t.Start();
  t.s().TimeAdjust = 10;
  t.s().SecurityLevel = 20;
  t.keyboard.PushScan(c.scan);
  // The scan key does not end the input, so an Enter has to follow it.
  t.keyboard.Push("\r");
  t.door.GetInput(0);
  EXPECT_EQ(t.s().TimeAdjust, c.timeAdjust);
  EXPECT_EQ(t.s().SecurityLevel, c.securityLevel);
  EXPECT_EQ(t.s().InputText, "");
  EXPECT_EQ(t.line.sent, "\r\n") << "nothing echoed";
}

// At the end of 16 bits the sysop's Up stays put instead of wrapping to
// a caller with no time at all.
TEST(ArrowKeysAtTheLimit, UpSaturates) {
  TestDoor t;
  t.Start();
  // One Up takes 5 off TimeAdjust: -32766 - 5 is -32771, below the 16-bit minimum of -32768.
  // MinutesLeft moves the other way and has to stop at its maximum.
  t.s().TimeAdjust = INT16_MIN + 2;
  t.keyboard.PushScan(72);
  t.keyboard.Push("\r");
  t.door.GetInput(0);
  EXPECT_EQ(t.s().TimeAdjust, INT16_MIN);
  EXPECT_EQ(t.s().MinutesLeft, INT16_MAX);
}

// 72 and 80 move TimeAdjust by 5 down and up; 75 and 77 move SecurityLevel by 1 down and up. Each
// row also checks that the other value stays put.
INSTANTIATE_TEST_SUITE_P(Table, ArrowKeys,
                         ::testing::Values(ArrowCase{72, 5, 20}, ArrowCase{80, 15, 20},
                                           ArrowCase{75, 10, 19}, ArrowCase{77, 10, 21},
                                           ArrowCase{59, 10, 20}),
                         ::testing::PrintToStringParamName());  // F1: ignored

TEST(HomeKey, TogglesHelpLegend) {
  TestDoor t;
  t.Start();
  t.keyboard.PushScan(71);
  t.keyboard.Push("\r");
  t.door.GetInput(0);
  EXPECT_EQ(t.s().HelpShown, 1);
}

TEST(LocalModeInput, NeverTouchesTheLine) {
  TestDoor t;
  t.Start(true, /*local=*/true);
  t.line.Open(1, 8, 0, 0, 2);  // even an open line stays unread and silent
  t.line.Feed("zz");
  t.keyboard.Type("ab\b\r");
  t.door.GetInput(0);
  EXPECT_EQ(t.s().InputText, "a");
  // Both z's are still waiting, so local input did not even read and discard them.
  EXPECT_EQ(t.line.rx.size(), 2u);
  EXPECT_EQ(t.line.sent, "");
  EXPECT_EQ(t.Text(1, 1, 2), "a ");
  EXPECT_EQ(t.Attr(1, 1), terminal::MakeAttr(11, 0));
}

// A chat started by F10 while GetInput waits runs GetInput itself.
TEST(ChatInsideGetInput, OuterLineAndPauseSurvive) {
  TestDoor t;
  t.Start();
  t.door.EnableKeyEvent(door::SysopKey::F10, true);
  t.s().PauseInput = 1;  // as PressEnter leaves it
  // The chat runs from 2 s to the ESC at 4 s, between the outer line's a and b. Its own GetInput
  // shares InputText and PauseInput with the waiting one, so the h and the chat's line breaks must
  // not leak into the outer line's text or flag.
  Script(t, {{1, false, "a"},
             {2, true, "\0\x44"s},  // F10
             {3, true, "h"}, {3.5, true, "\r"}, {4, true, "\x1b"},
             {5, false, "b"}, {6, false, "\r"}});
  t.door.GetInput(0);
  EXPECT_EQ(t.s().InputText, "ab") << "the line typed before the chat goes on";
  EXPECT_EQ(t.s().PauseInput, 0);
  const std::string& sent = t.line.sent;
  // The sysop's colour before the h and the NUL after it tell this echo from an h in the chat's
  // other text.
  size_t h = sent.find(std::string("\x1b[1;36;40mh") + '\0');
  ASSERT_NE(h, std::string::npos);
  EXPECT_EQ(sent.substr(h + 12, 2), "\r\n") << "the chat's line ends with a line break";
  EXPECT_NE(sent.find("Sysop CHAT ended at "), std::string::npos);
  // The last byte sent is the NUL of b's echo. A line break would have followed it had the chat
  // used up the outer PauseInput.
  EXPECT_EQ(sent.substr(sent.size() - 1), std::string(1, '\0')) << "ours ends without one";
}

// --- idle timeout ----------------------------------------------------------

struct TimeoutCheck {
  // Times of day for the last activity and for the check. A now earlier than since means that
  // midnight has passed.
  int sinceH, sinceM, sinceS;
  int nowH, nowM, nowS;
  bool ends;
};
void PrintTo(const TimeoutCheck& c, std::ostream* os) { *os << testing_support::CaseName("Since", c.sinceH, c.sinceM, c.sinceS, "Now", c.nowH, c.nowM, c.nowS); }

class KeyboardTimeoutCheck : public ::testing::TestWithParam<TimeoutCheck> {};

TEST_P(KeyboardTimeoutCheck, ElapsedAboveFiveMinutes) {
  const TimeoutCheck& c = GetParam();
  TestDoor t;
  t.Start();
  t.clock.Set(c.nowH, c.nowM, c.nowS);
  // Seconds since midnight, 36000 for 10:00:00. Whole seconds of a day are exact in a float, so
  // the edge at 300 is not blurred.
  float since = static_cast<float>(c.sinceH * 3600 + c.sinceM * 60 + c.sinceS);
  bool ended = EndsProgram([&] { t.door.KeyboardTimeout(since); });
  EXPECT_EQ(ended, c.ends);
  EXPECT_EQ(t.line.sent.find(kTimeoutLine) != std::string::npos, c.ends);
}

// The limit is strict: 300 s goes on, 301 s ends. From 23:59:00 (86340) to 00:04:00 (240) the
// difference is -86100, and a day's 86400 brings it to 300, which still goes on.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardTimeoutCheck,
                         ::testing::Values(TimeoutCheck{10, 0, 0, 10, 4, 59, false},
                                           TimeoutCheck{10, 0, 0, 10, 5, 0, false},
                                           TimeoutCheck{10, 0, 0, 10, 5, 1, true},
                                           TimeoutCheck{23, 59, 0, 0, 4, 0, false},
                                           TimeoutCheck{23, 59, 0, 0, 4, 1, true},
                                           TimeoutCheck{23, 59, 0, 23, 59, 30, false}),
                         ::testing::PrintToStringParamName());

TEST(IdleTimeout, EndsJustPastFiveMinutesThenThreeSecondsLater) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local ? "local" : "remote");
    TestDoor t;
    t.Start(true, local);
    TimeoutWatch watch(t);
    t.clock.At(299, [&] { t.keyboard.Type("x\r"); });
    t.door.GetInput(0);
    EXPECT_EQ(t.s().InputText, "x") << "idle 299 s goes on";
    EXPECT_LT(watch.at(), 0);

    // The second GetInput starts a fresh idle spell, so its times count from here and not from the
    // start of the visit.
    double start = t.clock.Elapsed();
    EXPECT_TRUE(EndsProgram([&] { t.door.GetInput(0); }));
    EXPECT_GT(t.clock.Elapsed() - start, 303.0) << "the call ends 3 s after the line";
    EXPECT_LE(t.clock.Elapsed() - start, 304.0);
    // A local visit sends nothing on the line, so the watch cannot see the message and the screen
    // is searched instead.
    if (local) {
      bool shown = false;
      for (int r = 1; r <= 23; ++r) shown = shown || t.Row(r).find(kTimeoutLine) != std::string::npos;
      EXPECT_TRUE(shown);
    } else {
      EXPECT_GT(watch.at() - start, 300.0);
      EXPECT_LE(watch.at() - start, 301.0);
      EXPECT_NE(t.line.sent.find(std::string(kTimeoutLine) + " "), std::string::npos) << "centred";
      EXPECT_NE(t.line.sent.find("\a"), std::string::npos) << "with a bell";
      EXPECT_NE(t.line.sent.find("Thank you for using "), std::string::npos) << "the goodbye";
    }
  }
}

TEST(IdleTimeout, AcrossMidnight) {
  TestDoor t;
  t.Start();
  // Set before GetInput, so the idle spell begins at 23:59:00 and its 300 s run out at 00:04:00 on
  // the next day.
  t.clock.Set(23, 59, 0);
  platform::ClockReading at;
  t.line.onSend = [&](std::string_view b) {
    if (b.find(kTimeoutLine) != std::string_view::npos) at = t.clock.Now();
  };
  EXPECT_TRUE(EndsProgram([&] { t.door.GetInput(0); }));
  EXPECT_EQ(at.hour, 0);
  EXPECT_EQ(at.minute, 4);
  EXPECT_EQ(at.second, 0) << "just past 00:04:00, not a day later";
}

struct IdleResetCase {
  bool sysop;
  std::string key;
  bool resets;
};
void PrintTo(const IdleResetCase& c, std::ostream* os) { *os << testing_support::CaseName(c.sysop ? "Sysop" : "Caller", c.key); }

class IdleReset : public ::testing::TestWithParam<IdleResetCase> {};

// One key at 250 s: the timeout comes 300 s after the last activity.
TEST_P(IdleReset, WhichKeysCount) {
  const IdleResetCase& c = GetParam();
  TestDoor t;
  t.Start();
  TimeoutWatch watch(t);
  Script(t, {{250, c.sysop, c.key}});
  EXPECT_TRUE(EndsProgram([&] { t.door.GetInput(0); }));
  // A key that counts at 250 s moves the limit to 250 + 300 = 550 s; one that does not leaves it
  // at 300 s.
  double expect = c.resets ? 550 : 300;
  EXPECT_GT(watch.at(), expect);
  EXPECT_LE(watch.at(), expect + 1);
}

// From the caller, an accepted character counts, but a rub-out on the empty line or an ignored
// byte does not. From the sysop even keys without effect on the text count. The codes 0x48 and
// 0x3b are the scans 72 and 59 of the ArrowKeys table.
INSTANTIATE_TEST_SUITE_P(
    Table, IdleReset,
    ::testing::Values(IdleResetCase{false, "x", true}, IdleResetCase{false, "\b", false},
                      IdleResetCase{false, "\x7f", false},
                      IdleResetCase{false, "\x1b", false}, IdleResetCase{false, "\x80", false},
                      IdleResetCase{true, "\0\x48"s, true}, IdleResetCase{true, "\0\x3b"s, true},
                      IdleResetCase{true, "\x1b", true}, IdleResetCase{true, "\b", true}),
                         ::testing::PrintToStringParamName());

// --- reopening the line during an idle spell -------------------------------

struct WindowCase {
  int second, hundredths;  // idle spell, from 10:00:00.00
  bool reopens;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << testing_support::CaseName("Idle", c.second, c.hundredths); }

class ReopenWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReopenWindows, CloseWaitOpenRearm) {
  const WindowCase& c = GetParam();
  TestDoor t;
  t.Start();
  // Changed after Start has opened the line, so lastPort shows that the reopen uses the current
  // ComPort.
  t.s().ComPort = 3;
  t.clock.Set(10, c.second / 60, c.second % 60, c.hundredths);
  // 36000 is 10:00:00, so the clock set above is the idle spell: 245 s reads 10:04:05.
  t.door.KeyboardTimeout(36000.0f);
  EXPECT_EQ(t.line.closes, c.reopens ? 1 : 0);
  // Start accounts for the first open, a reopen for the second.
  EXPECT_EQ(t.line.opens, c.reopens ? 2 : 1);
  EXPECT_EQ(t.clock.sleptSeconds > 0.99, c.reopens) << "a second between close and open";
  EXPECT_EQ(t.door.CarrierEventArmed(), c.reopens);
  if (c.reopens) {
    EXPECT_TRUE(t.line.open);
    EXPECT_EQ(t.line.lastPort, 3);
    EXPECT_EQ(t.line.lastHandshake, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReopenWindows,
    ::testing::Values(WindowCase{59, 99, false}, WindowCase{60, 0, true}, WindowCase{62, 50, true},
                      WindowCase{65, 0, true}, WindowCase{65, 1, false}, WindowCase{100, 0, false},
                      WindowCase{120, 0, true}, WindowCase{125, 0, true}, WindowCase{180, 0, true},
                      WindowCase{185, 0, true}, WindowCase{240, 0, true}, WindowCase{245, 0, true},
                      WindowCase{245, 1, false}, WindowCase{250, 0, false}),
                         ::testing::PrintToStringParamName());

TEST(ReopenWindowsLocal, NoLineNoReopen) {
  TestDoor t;
  t.Start(true, /*local=*/true);
  // 62 s idle, inside the first window, so a remote visit would reopen here.
  t.clock.Set(10, 1, 2);
  t.door.KeyboardTimeout(36000.0f);
  EXPECT_EQ(t.line.opens + t.line.closes, 0);
  EXPECT_EQ(t.clock.sleptSeconds, 0);
}

TEST(ReopenDuringGetInput, EveryPassInsideEachWindowWithCarrier) {
  struct Case {
    double keyAt;
    int reopens;
  };
  // Passes at 60, 61, ... 65 s of each window, each reopen taking one second:
  // as a loop that never waits would do.
  for (Case c : {Case{70, 6}, Case{250, 24}}) {
    SCOPED_TRACE(c.keyAt);
    TestDoor t;
    t.Start();
    Script(t, {{c.keyAt, false, "x\r"}});
    t.door.GetInput(0);
    EXPECT_EQ(t.s().InputText, "x") << "input goes on after the reopens";
    EXPECT_EQ(t.line.closes, c.reopens);
    EXPECT_EQ(t.line.opens, c.reopens + 1);
    EXPECT_TRUE(t.door.CarrierEventArmed());
    EXPECT_LE(t.waiter.waits, 15) << "one wait between two windows, none inside";
  }
}

// --- carrier loss ----------------------------------------------------------

enum class Loss { Poll, Event, AtReopen };
void PrintTo(Loss c, std::ostream* os) {
  // Indexed by the enum's value, so the names must keep the order of Loss.
  static const char* const kNames[] = {"Poll", "Event", "AtReopen"};
  *os << kNames[static_cast<int>(c)];
}

class CarrierLoss : public ::testing::TestWithParam<Loss> {};

TEST_P(CarrierLoss, LocalNoticeThenEndWithoutGoodbye) {
  TestDoor t;
  t.Start();
  t.s().BbsName = "Test BBS";
  // The event counts only while armed, as IgnoredWhileDisarmed shows, so Loss::Event depends on
  // this call.
  t.door.ArmCarrierEvent(true);
  switch (GetParam()) {
    case Loss::Poll: t.clock.At(30, [&] { t.line.carrierLost = true; }); break;
    case Loss::Event: t.clock.At(30, [&] { t.line.eventRaised = true; }); break;
    // The reopen closes the line at 60 s and waits a second, so at 60.5 s the carrier drops
    // between close and open, and it is the open that meets the loss.
    case Loss::AtReopen: t.clock.At(60.5, [&] { t.line.carrierLost = true; }); break;
  }
  EXPECT_TRUE(EndsProgram([&] { t.door.GetInput(0); }));
  EXPECT_EQ(t.Text(10, 20, 16), "Carrier lost ...");
  EXPECT_EQ(t.Attr(10, 20), terminal::MakeAttr(12, 0));
  EXPECT_EQ(t.Text(10, 36, 17), " Loading Test BBS");
  // Column 36 is a blank, so the second colour is read from the L in column 37.
  EXPECT_EQ(t.Attr(10, 37), terminal::MakeAttr(11, 0));
  EXPECT_EQ(t.Row(1), std::string(80, ' ')) << "the screen was cleared first";
  EXPECT_EQ(t.line.sent.find("Thank you"), std::string::npos) << "no goodbye";
  if (GetParam() == Loss::AtReopen) {
    EXPECT_EQ(t.line.opens, 2);
    EXPECT_FALSE(t.door.CarrierEventArmed()) << "not rearmed after a failed reopen";
  } else {
    EXPECT_LT(t.clock.Elapsed(), 31) << "noticed on the next pass";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, CarrierLoss,
                         ::testing::Values(Loss::Poll, Loss::Event, Loss::AtReopen),
                         ::testing::PrintToStringParamName());

TEST(CarrierLossEvent, IgnoredWhileDisarmed) {
  TestDoor t;
  t.Start();
  // The key at 30 s ends the input before the first reopen window at 60 s, which would arm the
  // event.
  Script(t, {{30, false, "x\r"}});
  t.clock.At(20, [&] { t.line.eventRaised = true; });
  t.door.GetInput(0);
  EXPECT_EQ(t.s().InputText, "x");
}

}  // namespace
