// TZ rule strings: read as the C library reads them, judged against
// localtime_r itself (its zone folder pointed at an empty one, so no file
// stands in for the string) from 1970 to 2100 around every change; then the
// strings where the door's reading is its own.
#include "platform/posix_zone.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/civil_date.h"
#include "tests/support/case_name.h"
#include "tests/support/libc_zone.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ChangesOf;
using testing_support::LibcUtcOffset;
using testing_support::LibcWallClock;
using testing_support::WallClockOf;

struct RuleCase {
  const char* tz;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << testing_support::CaseName(c.tz); }

class RuleStrings : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleStrings, ReadAsLocaltimeReadsThem) {
  testing_support::TempDir noZones;
  testing_support::ZoneVariables vars(GetParam().tz, noZones.path());
  const std::optional<platform::PosixZone> zone = platform::ParsePosixZone(GetParam().tz);
  ASSERT_TRUE(zone.has_value());
  auto ours = [&](int64_t t) { return platform::UtcOffsetAt(*zone, t); };
  const int64_t from = 0, to = platform::DaysFromCivil(2100, 1, 1) * 86400;
  std::vector<int64_t> instants;
  for (int64_t t = from; t < to; t += 86400) instants.push_back(t);
  int changes = 0;
  for (int64_t c : ChangesOf(LibcUtcOffset, from, to, 86400)) {
    ++changes;
    for (int64_t d : {-3601, -1, 0, 1, 3600}) instants.push_back(c + d);
  }
  for (int64_t t : instants) {
    ASSERT_EQ(WallClockOf(t + ours(t)), LibcWallClock(t)) << "at " << t;
  }
  if (zone->hasSummer && zone->summerOffset != zone->standardOffset) {
    EXPECT_GT(changes, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuleStrings,
    ::testing::Values(RuleCase{"EST5EDT,M3.2.0,M11.1.0"}, RuleCase{"CET-1CEST,M3.5.0,M10.5.0/3"},
                      RuleCase{"<+0330>-3:30"}, RuleCase{"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1"},
                      RuleCase{"AEST-10AEDT,M10.1.0,M4.1.0/3"}, RuleCase{"NZST-12NZDT,M9.5.0,M4.1.0/3"},
                      RuleCase{"IST-2IDT,M3.4.4/26,M10.5.0"}, RuleCase{"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45"},
                      RuleCase{"EST5EDT,0/0,J365/25"}, RuleCase{"XST3XDT,J60/2,J300/1:30"},
                      RuleCase{"XST3XDT,59/0:30,299"}, RuleCase{"XST3XDT,J1/0,J365/0"},
                      RuleCase{"XST5XDT"}, RuleCase{"XST5XDT,"}, RuleCase{"XST5XDT,M4.1.0"},
                      RuleCase{"XST+5XDT+3:30,M2.5.2/23:59:59,M10.5.6/-1:30:15"},
                      RuleCase{"XST5XDT4M3.2.0,M11.1.0"}, RuleCase{"XST-14"}, RuleCase{"XST+24"}, RuleCase{"XST25"},
                      RuleCase{"XST-1:75:99"}, RuleCase{"UTC0"}, RuleCase{"<UTC>0"}, RuleCase{"GMT+5"},
                      RuleCase{"<-0130>1:30<+00>0,M3.2.0/167,M11.1.0/-167"}),
    ::testing::PrintToStringParamName());

// Where the door's reading is its own: a string whose standard part does not
// read is no zone (UTC); a summer part that does not read whole leaves
// standard time all year (the C library makes up changes from the zeroed
// rules, or takes summer time at UTC); dates before 1970 follow the rules of
// their own year (the C library reckons those changes from 1970's).
struct OwnCase {
  const char* name;
  const char* tz;
  bool isZone;
  int64_t january, july;  // offsets on 15 January and 15 July
  int64_t year = 2026;
};

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

class OwnReadings : public ::testing::TestWithParam<OwnCase> {};

TEST_P(OwnReadings, AsTheDoorReadsThem) {
  const OwnCase& c = GetParam();
  const std::optional<platform::PosixZone> zone = platform::ParsePosixZone(c.tz);
  ASSERT_EQ(zone.has_value(), c.isZone);
  if (!zone) return;
  EXPECT_EQ(platform::UtcOffsetAt(*zone, platform::DaysFromCivil(c.year, 1, 15) * 86400 + 43200), c.january);
  EXPECT_EQ(platform::UtcOffsetAt(*zone, platform::DaysFromCivil(c.year, 7, 15) * 86400 + 43200), c.july);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnReadings,
    ::testing::Values(OwnCase{"empty", "", false, 0, 0}, OwnCase{"name only", "EST", false, 0, 0},
                      OwnCase{"short name", "ES5", false, 0, 0}, OwnCase{"short quoted name", "<AB>5", false, 0, 0},
                      OwnCase{"unclosed quoted name", "<ABC5", false, 0, 0}, OwnCase{"offset only", "5", false, 0, 0},
                      OwnCase{"sign without digits", "EST-", false, 0, 0},
                      OwnCase{"trailing space", "EST5 ", true, -18000, -18000},
                      OwnCase{"rules without a summer name", "EST5,M3.2.0,M11.1.0", true, -18000, -18000},
                      OwnCase{"unreadable rule", "EST5EDT,garbage", true, -18000, -18000},
                      OwnCase{"month 13", "EST5EDT,M13.1.0,M11.1.0", true, -18000, -18000},
                      OwnCase{"week 6", "EST5EDT,M3.6.0,M11.1.0", true, -18000, -18000},
                      OwnCase{"Julian day 0", "EST5EDT,J0,J300", true, -18000, -18000},
                      OwnCase{"day 366", "EST5EDT,10,366", true, -18000, -18000},
                      OwnCase{"empty change time", "EST5EDT,M3.2.0/,M11.1.0", true, -18000, -18000},
                      OwnCase{"summer name runs into the rule", "EST5EDTM3.2.0,M11.1.0", true, -18000, -18000},
                      OwnCase{"trailing text", "EST5EDT,M3.2.0,M11.1.0/2x", true, -18000, -18000},
                      OwnCase{"north in 1960", "EST5EDT,M3.2.0,M11.1.0", true, -18000, -14400, 1960},
                      OwnCase{"south in 1900", "AEST-10AEDT,M10.1.0,M4.1.0/3", true, 39600, 36000, 1900},
                      OwnCase{"far future", "CET-1CEST,M3.5.0,M10.5.0/3", true, 3600, 7200, 100000}),
    testing_support::ByName());

TEST(RuleFields, OffsetsAndChangeTimes) {
  const std::optional<platform::PosixZone> z = platform::ParsePosixZone("<+0330>-3:30<+0430>,J79/24,J263/-1:30:15");
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->standardOffset, 12600);
  EXPECT_EQ(z->summerOffset, 16200);
  EXPECT_EQ(z->summerStart.form, platform::ZoneChange::Day::kJulian);
  EXPECT_EQ(z->summerStart.day, 79);
  EXPECT_EQ(z->summerStart.secondsIntoDay, 86400);
  EXPECT_EQ(z->summerEnd.secondsIntoDay, -5415);
}

}  // namespace
