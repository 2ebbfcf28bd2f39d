// The clock's text forms: two-digit fields zero-padded, the year in four,
// each field cut to its width the way the status line and the drop files
// have always shown it.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace {

struct TextCase {
  const char* name;
  platform::ClockReading reading;
  const char* time;
  const char* hourMinute;
  const char* date;
};

class ClockText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ClockText, FieldsAsTheyAreShown) {
  const TextCase& c = GetParam();
  EXPECT_EQ(platform::TimeText(c.reading), c.time);
  EXPECT_EQ(platform::HourMinuteText(c.reading), c.hourMinute);
  EXPECT_EQ(platform::DateText(c.reading), c.date);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockText,
    ::testing::Values(
        TextCase{"Midnight", {1980, 1, 1, 0, 0, 0, 0}, "00:00:00", "00:00", "01-01-1980"},
        TextCase{"OneDigitFields", {2026, 3, 9, 7, 5, 4, 99}, "07:05:04", "07:05", "03-09-2026"},
        TextCase{"TwoDigitFields", {1999, 12, 31, 23, 59, 59, 0}, "23:59:59", "23:59", "12-31-1999"},
        TextCase{"ShortYear", {7, 6, 5, 10, 10, 10, 0}, "10:10:10", "10:10", "06-05-0007"},
        TextCase{"LongYearCut", {12345, 10, 10, 1, 2, 3, 0}, "01:02:03", "01:02", "10-10-2345"},
        // Nothing reads such a clock; the fields keep their sign as the C
        // library's "%02d" kept it.
        TextCase{"NegativeFields", {-12, -3, 4, 5, -7, -42, 0}, "05:-7:-42", "04:53", "-3-04--012"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(ClockText, MinutesSinceMidnight) {
  EXPECT_EQ(platform::HourMinuteText(0), "00:00");
  EXPECT_EQ(platform::HourMinuteText(61), "01:01");
  EXPECT_EQ(platform::HourMinuteText(23 * 60 + 59), "23:59");
}

}  // namespace
