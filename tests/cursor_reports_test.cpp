// The answer to the door's cursor queries, as a table of byte streams: the
// '[' that makes a terminal an ANSI one, the reports completed and the
// column each gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/cursor_reports.h"

namespace {

struct Case {
  const char* label;
  std::string bytes;
  bool bracket;
  std::vector<int> columns;  // one per completed report
};

class CursorReportsTable : public ::testing::TestWithParam<Case> {};

TEST_P(CursorReportsTable, BracketReportsAndColumns) {
  const Case& c = GetParam();
  terminal::CursorReports r;
  for (char ch : c.bytes) r.Feed(static_cast<uint8_t>(ch));
  EXPECT_EQ(r.SawBracket(), c.bracket);
  ASSERT_EQ(r.Count(), static_cast<int>(c.columns.size()));
  for (int i = 0; i < r.Count(); ++i) EXPECT_EQ(r.Column(i), c.columns[static_cast<size_t>(i)]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CursorReportsTable,
    ::testing::Values(Case{"OneReport", "\x1b[12;40R", true, {40}},
                      Case{"TwoReports", "\x1b[1;1R\x1b[1;2R", true, {1, 2}},
                      Case{"KeysAround", "ab\x1b[3;17Rcd", true, {17}},
                      Case{"NumbersLeftOut", "\x1b[R\x1b[;R", true, {0, 0}},
                      Case{"NoBracket", "12;40R", false, {}},
                      Case{"NotEnded", "\x1b[12;40", true, {}},
                      Case{"BrokenThenWhole", "\x1b[12x;40R\x1b[2;3R", true, {3}},
                      Case{"NewBracketRestarts", "\x1b[12;4\x1b[5;6R", true, {6}},
                      Case{"HugeColumnSaturates", "\x1b[1;99999999999R", true, {999999}},
                      Case{"Nothing", "", false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CursorReportsBound, CountsNoMoreThanItKeeps) {
  terminal::CursorReports r;
  for (int i = 0; i < 1000; ++i)
    for (char ch : std::string("\x1b[1;1R")) r.Feed(static_cast<uint8_t>(ch));
  EXPECT_EQ(r.Count(), 16);
}

}  // namespace
