// PressEnter, PressEnterOrExit and DisplayFile: the prompts' bytes and wipes,
// the paging of a file, and ANSI lines taking effect on the local screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using terminal::MakeAttr;
using testing_support::CallerScreen;
using testing_support::TempDir;
using testing_support::TestDoor;

namespace {

// The tests run the door's prompts against a TestDoor whose line and clock the test controls. Keys
// are fed either beforehand or from a clock callback while the prompt waits, the call runs to its
// end, and the result is then judged twice: by the bytes in t.line.sent and by the local screen
// read through t.Text, t.Attr and t.Row. Expected bytes are built from Piece and kClear, so a
// change in the order of sequences fails even where the picture stays the same.
const std::string E = "\x1b";
const std::string kClear = E + "[1;37;40m" + E + "[2J";

// Builds the bytes of one positioned write: cursor move, colour, text, then a NUL that is part of
// what the door sends. The colour is passed without its ESC, which is added here.
std::string Piece(int row, int col, const std::string& colour, const std::string& text) {
  return E + "[" + std::to_string(row) + ";" + std::to_string(col) + "f" + E + colour + text + '\0';
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// --- the two pauses ----------------------------------------------------------

struct PressCase {
  // The key typed and the InputText it must leave: Enter leaves an empty string, a letter leaves
  // itself.
  std::string key;
  std::string input;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << testing_support::CaseName("Key", c.key); }

class PressEnterAnswer : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressEnterAnswer, PromptKeyAndWipe) {
  const PressCase& c = GetParam();
  TestDoor t;
  t.Start();
  std::string shown;
  // The prompt is wiped before PressEnter returns, so its picture has to be taken from this
  // callback, while the call is still waiting, and before the key is fed.
  t.clock.At(1, [&] {
    shown = t.Text(23, 1, 55);
    t.line.Feed(c.key);
  });
  t.door.PressEnter();
  EXPECT_EQ(shown, std::string(27, ' ') + "Press <ENTER> to Continue" + std::string(3, ' '));
  // The columns follow from the text: 27 blanks and the 7 characters of "Press <" end at column
  // 34, ENTER fills 35 to 39, and the 13 characters of "> to Continue" end at 52, which puts the
  // echoed key at 53.
  std::string expect = "\r\n" + Piece(23, 1, "[1;31;40m", std::string(27, ' ') + "Press <") +
                       Piece(23, 35, "[5;37;40m", "ENTER") + E + "[0m" +
                       Piece(23, 40, "[1;31;40m", "> to Continue");
  if (!c.input.empty()) expect += Piece(23, 53, "[1;32;40m", c.input);
  // The wipe covers 55 columns, the 52 of the prompt and 3 more, so it takes the echoed key too
  // and leaves the cursor at column 56.
  expect += Piece(23, 1, "[1;31;40m", std::string(55, ' '));
  EXPECT_EQ(t.line.sent, expect) << "no line break after the key";
  EXPECT_EQ(t.s().InputText, c.input);
  EXPECT_EQ(t.s().PauseInput, 0);
  EXPECT_EQ(t.Text(23, 1, 55), std::string(55, ' '));
  EXPECT_EQ(t.s().CurRow, 23);
  EXPECT_EQ(t.s().CurCol, 56);
}

INSTANTIATE_TEST_SUITE_P(Table, PressEnterAnswer,
                         ::testing::Values(PressCase{"\r", ""}, PressCase{"x", "x"}),
                         ::testing::PrintToStringParamName());

class PressEnterOrExitAnswer : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressEnterOrExitAnswer, PromptKeyLineBreakAndWholeRowWipe) {
  const PressCase& c = GetParam();
  TestDoor t;
  t.Start();
  std::string shown;
  uint8_t enterAttr = 0;
  t.clock.At(1, [&] {
    shown = t.Text(23, 1, 61);
    // Column 28 is the first letter of ENTER, after 20 blanks and the 7 characters of "Press <".
    enterAttr = t.Attr(23, 28);
    t.line.Feed(c.key);
  });
  t.door.PressEnterOrExit();
  EXPECT_EQ(shown, std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit ");
  EXPECT_EQ(enterAttr, MakeAttr(15 + 16, 0)) << "ENTER blinks locally";
  EXPECT_EQ(t.s().InputText, c.input);
  const std::string& sent = t.line.sent;
  EXPECT_NE(sent.find(Piece(23, 51, "[5;37;40m", "E")), std::string::npos);
  // Only 79 blanks are sent, so the cursor stops at column 80 of row 23 instead of going past the
  // row's end.
  std::string tail = "\r\n" + Piece(23, 1, "[1;31;40m", std::string(79, ' '));
  ASSERT_GE(sent.size(), tail.size());
  EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail) << "a line break, then the row wiped";
  EXPECT_EQ(t.Text(23, 1, 80), std::string(80, ' '));
  EXPECT_EQ(t.s().CurRow, 23);
  EXPECT_EQ(t.s().CurCol, 80);
}

INSTANTIATE_TEST_SUITE_P(Table, PressEnterOrExitAnswer,
                         ::testing::Values(PressCase{"\r", ""}, PressCase{"e", "e"},
                                           PressCase{"E", "E"}),
                         ::testing::PrintToStringParamName());

// --- DisplayFile -------------------------------------------------------------

std::string NumberedLines(int n) {
  // Adding 100 and dropping the first digit pads the number to two places: 7 becomes 107, then
  // "07". This holds for up to 99 lines.
  std::string text;
  for (int i = 1; i <= n; ++i) text += "Line " + std::to_string(100 + i).substr(1) + "\r\n";
  return text;
}

struct PagingCase {
  int lines;
  std::string answers;  // one key per prompt
  int prompts;
  std::vector<std::pair<int, int>> pages;  // first and last line shown on each page
  // True when the file ends exactly at a prompt: the answer clears the screen and no text follows.
  bool clearedAtEnd;
  bool lastPageOnScreen;  // the local screen still shows the last page from row 1
};
void PrintTo(const PagingCase& c, std::ostream* os) { *os << testing_support::CaseName("Lines", c.lines, "Answers", c.answers); }

class DisplayFilePaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(DisplayFilePaging, PagesOfTwentyOneLines) {
  const PagingCase& c = GetParam();
  TempDir dir;
  dir.Write("TEXT.TXT", NumberedLines(c.lines));
  TestDoor t;
  t.Start();
  // All the answers are queued before the call, and each prompt takes the next one.
  t.line.Feed(c.answers);
  // The blanks around the path are deliberate: the file must still be found.
  t.door.DisplayFile("  " + (dir / "TEXT.TXT") + " ");

  EXPECT_EQ(Count(t.line.sent, "to Exit"), static_cast<size_t>(c.prompts));
  // Between two clears of the caller's screen stands one page.
  std::vector<std::string> pages;
  // Each page runs from one clear up to the next. For the last one next is npos, which substr
  // takes as the rest of the string.
  for (size_t at = t.line.sent.find(kClear); at != std::string::npos;) {
    size_t next = t.line.sent.find(kClear, at + 1);
    pages.push_back(t.line.sent.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  ASSERT_EQ(pages.size(), c.pages.size() + (c.clearedAtEnd ? 1 : 0));
  for (size_t p = 0; p < c.pages.size(); ++p) {
    SCOPED_TRACE(p);
    auto [first, last] = c.pages[p];
    EXPECT_EQ(Count(pages[p], "Line "), static_cast<size_t>(last - first + 1));
    std::string firstText = "Line " + std::to_string(100 + first).substr(1);
    std::string opening = kClear + E + "[1;1f" + E + "[1;37;40m" + firstText + "\r\n";
    EXPECT_EQ(pages[p].substr(0, opening.size()), opening);
  }
  if (c.clearedAtEnd) {
    EXPECT_EQ(pages.back(), kClear);
    EXPECT_EQ(t.Row(1), std::string(80, ' '));
  } else if (c.lastPageOnScreen) {
    auto [first, last] = c.pages.back();
    EXPECT_EQ(t.Text(1, 1, 7), "Line " + std::to_string(100 + first).substr(1));
    EXPECT_EQ(t.Text(last - first + 1, 1, 7), "Line " + std::to_string(100 + last).substr(1));
    EXPECT_EQ(t.Attr(1, 1), MakeAttr(15, 0));
    EXPECT_EQ(t.Row(23), std::string(80, ' ')) << "no prompt after a short last page";
  }
}

// A prompt comes after every 21st line, even when nothing is left: 50 lines make 21 + 21 + 8 with
// two prompts, 21 lines make one prompt and a bare clear, and 20 lines make none. With "e" both
// flags are false, so the final screen is not checked.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayFilePaging,
    ::testing::Values(PagingCase{50, "\r\r", 2, {{1, 21}, {22, 42}, {43, 50}}, false, true},
                      PagingCase{21, "\r", 1, {{1, 21}}, true, false},
                      PagingCase{20, "", 0, {{1, 20}}, false, true},
                      PagingCase{50, "e", 1, {{1, 21}}, false, false}),
                         ::testing::PrintToStringParamName());  // E stops the file

// An empty name, a blank one and a path to no file all get the same message. It starts from row 4,
// so the line break puts it on row 5, centred by 32 + 15 + 32 = 79 columns.
TEST(DisplayFileMissing, FileNotFound) {
  TempDir dir;
  for (std::string name : {std::string(""), std::string("    "), dir / "NOSUCH.TXT"}) {
    SCOPED_TRACE("[" + name + "]");
    TestDoor t;
    t.Start();
    t.s().CurRow = 4;
    t.door.DisplayFile(name);
    EXPECT_EQ(t.line.sent, "\r\n" + E + "[5;1f" + E + "[1;31;40m" + std::string(32, ' ') +
                               "File not found!" + std::string(32, ' ') + "\a\r\n");
    EXPECT_EQ(t.clock.sleptSeconds, 2);
    EXPECT_EQ(t.line.sent.find(kClear), std::string::npos) << "the screen is not cleared";
  }
}

TEST(DisplayFileAnsi, SequencesTakeEffectLocally) {
  TempDir dir;
  dir.Write("ART.ANS",
            E + "[2J" + E + "[1;31mRED\r\n"         // starts with ESC: an ANSI line, counted
            "plain\r\n"                             // a plain line, bright white
            + E + "[0;32mgreen" + E + "[0m\r\n"     // ends in a sequence: joined to the next
            + E + "[0;34mblue\r\n"
            + "abcdef" + E + "[Cxyzuvwq\r\n"        // ESC in neither place: plain, shown as text
            + "  " + E + "[1;33mYELLOW\r\n");        // ESC among the first five
  TestDoor t;
  t.Start();
  t.door.DisplayFile(dir / "ART.ANS");

  // Six file lines fill five rows, because the green line ends in a sequence and gets no line
  // break. Blue therefore starts at column 6 of row 3, and the cursor ends on row 6.
  EXPECT_EQ(t.Text(1, 1, 4), "RED ");
  EXPECT_EQ(t.Attr(1, 1), MakeAttr(12, 0));
  EXPECT_EQ(t.Text(2, 1, 6), "plain ");
  EXPECT_EQ(t.Attr(2, 1), MakeAttr(15, 0));
  EXPECT_EQ(t.Text(3, 1, 10), "greenblue ") << "the joined line continues where the last stopped";
  EXPECT_EQ(t.Attr(3, 1), MakeAttr(2, 0));
  EXPECT_EQ(t.Attr(3, 6), MakeAttr(1, 0));
  // Here the ESC is the seventh character, past the first five, so it takes a cell of its own; in
  // the YELLOW line it is the third and takes effect.
  EXPECT_EQ(t.Text(4, 1, 16), "abcdef\x1b[Cxyzuvwq");
  EXPECT_EQ(t.Attr(4, 1), MakeAttr(15, 0)) << "a plain line's ESC is a character";
  EXPECT_EQ(t.Text(5, 1, 9), "  YELLOW ");
  EXPECT_EQ(t.Attr(5, 3), MakeAttr(14, 0));
  EXPECT_EQ(t.s().CurRow, 6);

  const std::string& sent = t.line.sent;
  EXPECT_NE(sent.find(E + "[2J" + E + "[1;31mRED" + '\0' + "\r\n"), std::string::npos);
  EXPECT_NE(sent.find(E + "[0;32mgreen" + E + "[0m" + '\0' + E + "[0;34mblue" + '\0' + "\r\n"),
            std::string::npos)
      << "no line break after a line that ends in a sequence";

  // The same bytes are replayed on a separate terminal model. Blue is 1 in the local attribute but
  // 4 in the caller's palette, so the two numbers differ for one colour.
  CallerScreen caller;
  caller.Feed(sent);
  EXPECT_EQ(caller.Row(1), "RED");
  EXPECT_EQ(caller.Row(2), "plain");
  EXPECT_EQ(caller.Row(3), "greenblue");
  EXPECT_EQ(caller.Cell(3, 6).fg, 4) << "blue (palette index 4) on the caller's side too";
}

// Forty lines are well past a page of 21, yet no pause comes, since joined lines send no line
// break and stay on one row. Their visible text is 40 x 2 = 80 characters, exactly the width of
// row 1; a longer file would no longer fit there.
TEST(DisplayFileAnsi, EveryLineEndingInASequenceNeverPauses) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "ab" + E + "[0m\r\n";
  dir.Write("JOINED.ANS", text);
  TestDoor t;
  t.Start();
  t.door.DisplayFile(dir / "JOINED.ANS");
  EXPECT_EQ(Count(t.line.sent, "to Exit"), 0u);
  EXPECT_EQ(Count(t.line.sent, "\r\n"), 0u);
  EXPECT_EQ(t.s().CurRow, 1);
}

}  // namespace
