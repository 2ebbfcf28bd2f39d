// DrawFrame and DrawLine: the cells of both screens, the pieces the caller
// receives, the shadow read back from the local screen, and the clamps.
#include <gtest/gtest.h>

#include <string>

#include "terminal/screen.h"
#include "tests/support/caller_screen.h"
#include "tests/support/case_name.h"
#include "tests/support/test_door.h"

using terminal::MakeAttr;
using testing_support::CallerScreen;
using testing_support::TestDoor;

namespace {

const std::string E = "\x1b";

std::string Rep(int n, char c) { return std::string(static_cast<size_t>(n), c); }

// The caller's screen (judged by libvterm) shows the same glyphs as the local
// screen in the given rectangle.
void ExpectCallerSees(TestDoor& t, int top, int left, int bottom, int right) {
  CallerScreen caller;
  caller.Feed(t.line.sent);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      ASSERT_EQ(caller.Text(r, c, 1), testing_support::Cp437Glyph(t.screen().Read(r, c).ch))
          << "row " << r << " column " << c;
}

TEST(DrawFrameTest, TitledFilledDoubleFrameCellByCell) {
  TestDoor t;
  t.Start();
  t.door.DrawFrame(6, 27, 15, 56, 2, 14, 1, 1, 1, 32, 0, "Main Menu");

  const std::string joint = "\xB5 Main Menu \xC6";
  EXPECT_EQ(t.Text(6, 27, 30), "\xC9" + Rep(7, '\xCD') + joint + Rep(8, '\xCD') + "\xBB");
  for (int r = 7; r <= 14; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(t.Text(r, 27, 30), "\xBA" + Rep(28, ' ') + "\xBA");
    EXPECT_EQ(t.Attr(r, 27), MakeAttr(14, 1));
    for (int c = 28; c <= 55; ++c) ASSERT_EQ(t.Attr(r, c), MakeAttr(1, 1)) << c;
    EXPECT_EQ(t.Attr(r, 56), MakeAttr(14, 1));
  }
  EXPECT_EQ(t.Text(15, 27, 30), "\xC8" + Rep(28, '\xCD') + "\xBC");
  for (int c = 27; c <= 56; ++c) {
    ASSERT_EQ(t.Attr(6, c), MakeAttr(14, 1)) << c;
    ASSERT_EQ(t.Attr(15, c), MakeAttr(14, 1)) << c;
  }
  EXPECT_EQ(t.Text(6, 26, 1), " ");
  EXPECT_EQ(t.Text(6, 57, 1), " ");

  // The top edge goes as two pieces, the second continuing where the first stopped.
  const std::string top = E + "[6;27f" + E + "[1;33;44m\xC9" + Rep(7, '\xCD') + joint + '\0' + E + "[6;48f" +
                          E + "[1;33;44m" + Rep(8, '\xCD') + "\xBB" + '\0';
  EXPECT_EQ(t.line.sent.substr(0, top.size()), top);
  EXPECT_NE(t.line.sent.find(E + "[7;28f" + E + "[0;34;44m" + Rep(28, ' ') + '\0', top.size()), std::string::npos);
  EXPECT_EQ(t.s().CurRow, 15);
  EXPECT_EQ(t.s().CurCol, 57);
  EXPECT_EQ(t.screen().Attr(), MakeAttr(1, 1)) << "local colour left at the fill colours";
  ExpectCallerSees(t, 6, 27, 15, 56);
}

struct StyleCase {
  int style;
  std::string corners;  // top left, top right, bottom left, bottom right
  char vertical, horizontal;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << testing_support::CaseName("Style", c.style); }

class DrawFrameStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(DrawFrameStyles, Characters) {
  const StyleCase& c = GetParam();
  TestDoor t;
  t.Start();
  t.door.DrawFrame(2, 2, 4, 5, static_cast<int16_t>(c.style), 7, 0, 0, 0, 32, 0, "");
  EXPECT_EQ(t.Text(2, 2, 4), c.corners.substr(0, 1) + Rep(2, c.horizontal) + c.corners[1]);
  EXPECT_EQ(t.Text(3, 2, 1)[0], c.vertical);
  EXPECT_EQ(t.Text(3, 5, 1)[0], c.vertical);
  EXPECT_EQ(t.Text(4, 2, 4), c.corners.substr(2, 1) + Rep(2, c.horizontal) + c.corners[3]);
}

INSTANTIATE_TEST_SUITE_P(Table, DrawFrameStyles,
                         ::testing::Values(StyleCase{1, "\xDA\xBF\xC0\xD9", '\xB3', '\xC4'},
                                           StyleCase{2, "\xC9\xBB\xC8\xBC", '\xBA', '\xCD'},
                                           StyleCase{3, "\xD6\xB7\xD3\xBD", '\xBA', '\xC4'},
                                           StyleCase{4, "\xD5\xB8\xD4\xBE", '\xB3', '\xCD'},
                                           StyleCase{9, "\xDA\xBF\xC0\xD9", '\xB3', '\xC4'}),
                         ::testing::PrintToStringParamName());

struct TitleCase {
  std::string title;
  std::string top;  // the whole top edge of a style-1 frame of columns 1-30 (W = 28)
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << testing_support::CaseName("Title", c.title); }

class DrawFrameTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(DrawFrameTitle, PlacedInTheMiddle) {
  TestDoor t;
  t.Start();
  t.door.DrawFrame(1, 1, 3, 30, 1, 7, 0, 0, 0, 32, 0, GetParam().title);
  EXPECT_EQ(t.Text(1, 1, 31), GetParam().top + " ");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawFrameTitle,
    ::testing::Values(
        // odd remainder: the extra horizontal on the right
        TitleCase{"Main Menu", "\xDA" + Rep(7, '\xC4') + "\xB4 Main Menu \xC3" + Rep(8, '\xC4') + "\xBF"},
        // even remainder: the same on both sides
        TitleCase{"Main Menus", "\xDA" + Rep(7, '\xC4') + "\xB4 Main Menus \xC3" + Rep(7, '\xC4') + "\xBF"},
        TitleCase{"", "\xDA" + Rep(28, '\xC4') + "\xBF"},
        // too wide: cut so that the edge keeps its width
        TitleCase{Rep(40, 'T'), "\xDA\xB4 " + Rep(24, 'T') + " \xC3\xBF"}),
                         ::testing::PrintToStringParamName());

TEST(DrawFrameTest, WithoutFillTheInteriorStays) {
  TestDoor t;
  t.Start();
  for (int r = 1; r <= 10; ++r) t.screen().PutText(r, 1, Rep(80, 'x'), 0x1E);
  t.door.DrawFrame(2, 3, 5, 8, 1, 7, 0, 0, 0, 65, 0, "");
  EXPECT_EQ(t.Text(3, 3, 6), "\xB3xxxx\xB3");
  EXPECT_EQ(t.Attr(3, 4), 0x1E);
  EXPECT_EQ(t.line.sent.find("AAAA"), std::string::npos);
  EXPECT_EQ(t.screen().Attr(), MakeAttr(15, 0));

  TestDoor filled;
  filled.Start();
  filled.door.DrawFrame(2, 3, 5, 8, 1, 7, 0, 0, 4, 65, 0, "");  // background alone turns filling on
  EXPECT_EQ(filled.Text(3, 3, 6), "\xB3" "AAAA\xB3");
  EXPECT_EQ(filled.Attr(3, 4), MakeAttr(0, 4));
}

TEST(DrawFrameShadow, RepeatsWhatStoodThereDarkened) {
  TestDoor t;
  t.Start();
  terminal::Screen& scr = t.screen();
  scr.PutText(3, 21, "zz", 0x0F);  // beside the top edge: casts no shadow
  scr.PutText(4, 21, "A", 0x0C);
  scr.PutText(4, 22, "B", 0x09);
  scr.PutText(5, 21, "C", 0x07);
  scr.PutText(5, 22, "D", 0x8F);  // blinking white: only the low four bits count
  scr.PutText(6, 21, "E", 0x0E);
  scr.PutText(6, 22, "F", 0x08);
  scr.PutText(7, 12, "GHIJKLMNOP", 0x0A);
  scr.PutText(7, 22, "Q", 0x0B);
  t.door.DrawFrame(3, 10, 6, 20, 1, 7, 0, 0, 0, 32, 1, "");

  EXPECT_EQ(t.Text(3, 21, 2), "zz");
  EXPECT_EQ(t.Attr(3, 21), 0x0F);
  struct Expect {
    int row, col;
    std::string text;
    int fg;  // the colour of the row's last cell read
  };
  for (const Expect& e : {Expect{4, 21, "AB", 1}, Expect{5, 21, "CD", 7}, Expect{6, 21, "EF", 8},
                          Expect{7, 12, "GHIJKLMNOPQ", 3}}) {
    SCOPED_TRACE(e.row);
    EXPECT_EQ(t.Text(e.row, e.col, static_cast<int>(e.text.size())), e.text);
    for (int c = e.col; c < e.col + static_cast<int>(e.text.size()); ++c)
      ASSERT_EQ(t.Attr(e.row, c), MakeAttr(e.fg, 0)) << c;
  }
  EXPECT_NE(t.line.sent.find(E + "[7;12f" + E + "[0;36;40mGHIJKLMNOPQ"), std::string::npos);
  ExpectCallerSees(t, 4, 12, 7, 22);
}

TEST(DrawFrameShadow, NearTheRightEdge) {
  TestDoor t;
  t.Start();
  t.screen().PutText(4, 80, "Z", 0x0B);
  t.door.DrawFrame(3, 70, 5, 79, 1, 7, 0, 0, 0, 32, 1, "");
  EXPECT_EQ(t.Text(4, 80, 1), "Z");
  EXPECT_EQ(t.Attr(4, 80), MakeAttr(3, 0));
  EXPECT_NE(t.line.sent.find(E + "[4;80f" + E + "[0;36;40mZ" + '\0'), std::string::npos)
      << "only column 80 is copied";
  EXPECT_EQ(t.Text(6, 72, 9), Rep(9, ' '));
  EXPECT_EQ(t.Attr(6, 72), MakeAttr(8, 0)) << "the row below, columns 72-80";
  EXPECT_EQ(t.Text(7, 1, 80), Rep(80, ' ')) << "nothing wrapped to the next row";

  TestDoor edge;
  edge.Start();
  edge.door.DrawFrame(3, 71, 5, 80, 1, 7, 0, 0, 0, 32, 1, "");
  EXPECT_EQ(edge.Text(4, 80, 1), "\xB3") << "the box's own edge is not shadowed";
  for (int row : {4, 5}) {
    std::string prefix = E + "[" + std::to_string(row) + ";81f";
    size_t at = edge.line.sent.find(prefix);
    ASSERT_NE(at, std::string::npos) << row;
    size_t end = edge.line.sent.find('\0', at);
    EXPECT_EQ(edge.line.sent.substr(end - 3, 3), "40m") << "an empty shadow text on row " << row;
  }
  EXPECT_EQ(edge.Text(6, 73, 8), Rep(8, ' '));
  EXPECT_EQ(edge.Attr(6, 73), MakeAttr(8, 0));
}

// --- DrawLine ----------------------------------------------------------------

struct LineCase {
  int row, col, length;
  std::string direction;
  int endStyle, lineStyle;
  int atRow, atCol;      // where the line is expected
  bool vertical;         // expected cells run down instead of across
  std::string cells;     // the expected cells in order
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << testing_support::CaseName("At", c.row, c.col, "Length", c.length, c.direction, "Ends", c.endStyle, "Line", c.lineStyle); }

class DrawLineCells : public ::testing::TestWithParam<LineCase> {};

TEST_P(DrawLineCells, CellsAndRestoredPosition) {
  const LineCase& c = GetParam();
  TestDoor t;
  t.Start();
  t.s().CurRow = 12;
  t.s().CurCol = 34;
  t.door.DrawLine(static_cast<int16_t>(c.row), static_cast<int16_t>(c.col),
                  static_cast<int16_t>(c.length), c.direction, static_cast<int16_t>(c.endStyle),
                  static_cast<int16_t>(c.lineStyle), 14, 1, 7, 0);
  const int n = static_cast<int>(c.cells.size());
  std::string got;
  for (int k = 0; k < n; ++k)
    got += c.vertical ? t.Text(c.atRow + k, c.atCol, 1) : t.Text(c.atRow, c.atCol + k, 1);
  EXPECT_EQ(got, c.cells);
  std::string after = c.vertical ? t.Text(c.atRow + n, c.atCol, 1) : t.Text(c.atRow, c.atCol + n, 1);
  if (c.atCol + n <= 80 && c.atRow + n <= 23) {
    EXPECT_EQ(after, " ") << "no cell beyond the line";
  }
  EXPECT_EQ(t.s().CurRow, 12);
  EXPECT_EQ(t.s().CurCol, 34);
  const std::string last = E + "[12;34f" + E + "[1;37;40m" + '\0';
  ASSERT_GE(t.line.sent.size(), last.size());
  EXPECT_EQ(t.line.sent.substr(t.line.sent.size() - last.size()), last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawLineCells,
    ::testing::Values(
        LineCase{30, 5, 3, "H", 0, 1, 22, 5, false, Rep(3, '\xC4')},        // row made 22
        LineCase{0, 0, 100, "h", 0, 2, 1, 1, false, Rep(80, '\xCD')},       // row 1, column 1, 80 cells
        LineCase{5, 90, 2, "H", 0, 1, 5, 79, false, Rep(2, '\xC4')},        // column made 79
        LineCase{5, 10, 4, "H", 1, 2, 5, 10, false, "\xC6\xCD\xCD\xB5"},
        LineCase{5, 10, 4, "H", 2, 1, 5, 10, false, "\xC7\xC4\xC4\xB6"},
        LineCase{5, 10, 4, "H", 2, 2, 5, 10, false, "\xCC\xCD\xCD\xB9"},
        LineCase{5, 10, 4, "H", 1, 1, 5, 10, false, "\xC3\xC4\xC4\xB4"},    // any other pair
        LineCase{5, 10, 3, "H", 0, 3, 5, 10, false, Rep(3, '\xC4')},
        LineCase{5, 3, 5, "v", 2, 1, 5, 3, true, "\xD1\xB3\xB3\xB3\xB3\xCF"},  // covers length + 1
        LineCase{5, 3, 3, "V", 1, 2, 5, 3, true, "\xD2\xBA\xBA\xD0"},
        LineCase{2, 40, 3, "V", 0, 2, 2, 40, true, Rep(3, '\xBA')},
        LineCase{1, 1, 30, "V", 0, 1, 1, 1, true, Rep(23, '\xB3')}),
                         ::testing::PrintToStringParamName());       // cut to 23

TEST(DrawLineTest, EndAndLineColours) {
  TestDoor t;
  t.Start();
  t.door.DrawLine(5, 10, 4, "H", 2, 1, 14, 1, 3, 0);
  EXPECT_EQ(t.Attr(5, 10), MakeAttr(14, 1));
  EXPECT_EQ(t.Attr(5, 11), MakeAttr(3, 0));
  EXPECT_EQ(t.Attr(5, 13), MakeAttr(14, 1));
  t.door.DrawLine(5, 20, 2, "V", 2, 2, 12, 0, 2, 0);
  EXPECT_EQ(t.Attr(5, 20), MakeAttr(12, 0));
  EXPECT_EQ(t.Attr(6, 20), MakeAttr(2, 0));
  EXPECT_EQ(t.Attr(7, 20), MakeAttr(12, 0));
  ExpectCallerSees(t, 5, 10, 7, 20);
}

TEST(DrawLineTest, InvalidDirectionDrawsNothing) {
  TestDoor t;
  t.Start();
  t.s().CurRow = 3;
  t.s().CurCol = 7;
  t.door.DrawLine(10, 10, 5, "X", 0, 1, 7, 0, 7, 0);
  const std::string message = "Invalid Direction! Must be H or V string variable.";
  size_t at = t.line.sent.find(message);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(t.line.sent.substr(0, 2), "\r\n");
  EXPECT_NE(t.line.sent.find(E + "[4;1f" + E + "[5;31;40m"), std::string::npos)
      << "blinking light red, centred on the next row";
  EXPECT_EQ(t.Text(4, 15, static_cast<int>(message.size())), message);
  EXPECT_EQ(t.Attr(4, 15), MakeAttr(12 + 16, 0));
  EXPECT_EQ(t.Row(10), Rep(80, ' '));
  EXPECT_EQ(t.s().CurRow, 3);
  EXPECT_EQ(t.s().CurCol, 7);
}

}  // namespace
