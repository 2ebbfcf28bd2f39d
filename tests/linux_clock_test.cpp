// The machine's clock: local time of day, kept steady across a daylight-saving change.
#include <gtest/gtest.h>

#include <optional>

#include "platform/linux_clock.h"
#include "tests/support/libc_zone.h"

namespace {

// Rule strings no file under the zone folder stands in for.
class ZoneGuard : public testing_support::ZoneVariables {
 public:
  explicit ZoneGuard(const char* tz) : ZoneVariables(tz, std::nullopt) {}
};

TEST(LinuxClockTest, ReadsLocalTimeWithHundredths) {
  ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
  // 1990-12-21 21:08:00.57 UTC is 16:08:00.57 in the east (standard time).
  timespec t{661813680, 570000000};
  platform::LinuxClock clock([&] { return t; });
  platform::ClockReading r = clock.Now();
  EXPECT_EQ(platform::DateText(r), "12-21-1990");
  EXPECT_EQ(platform::TimeText(r), "16:08:00");
  EXPECT_EQ(r.hundredths, 57);
}

TEST(LinuxClockTest, DaylightSavingChangeDoesNotSetTheDayBack) {
  ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
  // 2026-11-01 05:30 UTC is 01:30 summer time; an hour later the zone's
  // own clock reads 01:30 again (standard time).
  timespec t{1793511000, 0};
  platform::LinuxClock clock([&] { return t; });
  EXPECT_EQ(platform::TimeText(clock.Now()), "01:30:00");
  t.tv_sec += 3600;
  EXPECT_EQ(platform::TimeText(clock.Now()), "02:30:00") << "the time of day goes on, not back";
}

// Readings one after another over midnight, a day's end and a clock set
// back: each the date and time a fresh reading of that instant gives.
TEST(LinuxClockTest, EachReadingAsIfItWereTheFirst) {
  ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
  // 2026-12-31 23:59:59.99 in the east, then on over midnight into a new
  // year, on a whole day and a second, and back an hour and two days.
  const time_t start = 1798779599;
  const long steps[] = {0, 0, 1, 1, 86400, 86401, -3600, -172800, 59, 86399};
  timespec t{start, 990000000};
  platform::LinuxClock clock([&] { return t; });
  for (long step : steps) {
    t.tv_sec += step;
    timespec now = t;
    platform::LinuxClock fresh([&] { return now; });
    const platform::ClockReading a = clock.Now(), b = fresh.Now();
    EXPECT_EQ(platform::DateText(a) + " " + platform::TimeText(a), platform::DateText(b) + " " + platform::TimeText(b))
        << "at " << t.tv_sec;
    EXPECT_EQ(a.hundredths, 99);
  }
  EXPECT_EQ(platform::DateText(clock.Now()) + " " + platform::TimeText(clock.Now()), "01-01-2027 23:01:00");
}

}  // namespace
