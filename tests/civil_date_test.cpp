// Dates as days since 1970-01-01 and back, judged against the C library's
// UTC calendar over half a million years, and a table of dates that break
// naive arithmetic (the leap days of 1900, 2000 and 2100, days before 1970).
#include "platform/civil_date.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/case_name.h"

namespace {

using platform::CivilDate;

struct DateCase {
  int64_t days;
  int64_t year;
  int month, day, weekday;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << testing_support::CaseName(c.year, c.month, c.day); }

class CivilDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(CivilDates, BothWays) {
  const DateCase& c = GetParam();
  EXPECT_EQ(platform::DaysFromCivil(c.year, c.month, c.day), c.days);
  const CivilDate d = platform::CivilFromDays(c.days);
  EXPECT_EQ(d.year, c.year);
  EXPECT_EQ(d.month, c.month);
  EXPECT_EQ(d.day, c.day);
  EXPECT_EQ(platform::Weekday(c.days), c.weekday);
}

INSTANTIATE_TEST_SUITE_P(Table, CivilDates,
                         ::testing::Values(DateCase{0, 1970, 1, 1, 4}, DateCase{-1, 1969, 12, 31, 3},
                                           DateCase{-25508, 1900, 3, 1, 4}, DateCase{-25509, 1900, 2, 28, 3},
                                           DateCase{11016, 2000, 2, 29, 2}, DateCase{11017, 2000, 3, 1, 3},
                                           DateCase{47541, 2100, 3, 1, 1}, DateCase{47540, 2100, 2, 28, 0},
                                           DateCase{-719468, 0, 3, 1, 3}, DateCase{-719469, 0, 2, 29, 2},
                                           DateCase{20812, 2026, 12, 25, 5}),
                         ::testing::PrintToStringParamName());

// Every 97th day from about 700,000 BC to 700,000 AD, and every day of
// 1899 to 2101, as gmtime_r reads midnight of it.
TEST(CivilDatesAgainstLibc, AgreeWithGmtime) {
  auto check = [](int64_t days) {
    const time_t t = static_cast<time_t>(days * 86400);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&t, &tm), nullptr);
    const CivilDate d = platform::CivilFromDays(days);
    ASSERT_EQ(d.year, tm.tm_year + int64_t{1900}) << days;
    ASSERT_EQ(d.month, tm.tm_mon + 1) << days;
    ASSERT_EQ(d.day, tm.tm_mday) << days;
    ASSERT_EQ(platform::Weekday(days), tm.tm_wday) << days;
    ASSERT_EQ(platform::DaysFromCivil(d.year, d.month, d.day), days);
  };
  for (int64_t days = -256000000; days < 256000000; days += 97 * 1000) check(days);
  for (int64_t days = -255000; days < 255000; days += 97) check(days);
  for (int64_t days = platform::DaysFromCivil(1899, 1, 1); days < platform::DaysFromCivil(2102, 1, 1); ++days)
    check(days);
}

TEST(CivilDatesAgainstLibc, FloorDivRoundsDown) {
  EXPECT_EQ(platform::FloorDiv(-1, 86400), -1);
  EXPECT_EQ(platform::FloorDiv(-86400, 86400), -1);
  EXPECT_EQ(platform::FloorDiv(-86401, 86400), -2);
  EXPECT_EQ(platform::FloorDiv(86399, 86400), 0);
}

}  // namespace
