// Where the local zone comes from, for each way TZ and TZDIR may be set.
#include "platform/zone_source.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

// The first three fields go in, and file and rule are what must come out. A null tz or tzdir
// stands for a variable that is not set, a different case from one set to nothing.
struct SourceCase {
  const char* name;
  const char* tz;     // nullptr: unset
  const char* tzdir;  // nullptr: unset
  const char* file;
  const char* rule;
};

// gtest finds this by argument-dependent lookup, so it must stay in SourceCase's namespace.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class ZoneSources : public ::testing::TestWithParam<SourceCase> {};

// The settings are passed as arguments, so no case touches the process's environment or depends on
// another. Both checks are EXPECT, so a wrong file does not hide a wrong rule.
TEST_P(ZoneSources, FileThenRule) {
  const SourceCase& c = GetParam();
  const platform::ZoneSource s = platform::FindZoneSource(c.tz, c.tzdir);
  EXPECT_EQ(s.file, c.file);
  EXPECT_EQ(s.rule, c.rule);
}

// TZDIR replaces only the default folder: /etc/localtime and the absolute /etc/zone stay as they
// are with /opt/zones given. Two dots matter only as a whole path part, so Etc/..x/..y is still
// joined to the folder.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoneSources,
    ::testing::Values(
        SourceCase{"unset", nullptr, nullptr, "/etc/localtime", ""},
        SourceCase{"unset with a folder", nullptr, "/opt/zones", "/etc/localtime", ""},
        SourceCase{"empty is UTC", "", nullptr, "", ""}, SourceCase{"colon alone is UTC", ":", nullptr, "", ""},
        SourceCase{"name", "Europe/Paris", nullptr, "/usr/share/zoneinfo/Europe/Paris", "Europe/Paris"},
        SourceCase{"name after a colon", ":Europe/Paris", nullptr, "/usr/share/zoneinfo/Europe/Paris", "Europe/Paris"},
        SourceCase{"name under TZDIR", "Europe/Paris", "/opt/zones", "/opt/zones/Europe/Paris", "Europe/Paris"},
        SourceCase{"empty TZDIR", "Europe/Paris", "", "/usr/share/zoneinfo/Europe/Paris", "Europe/Paris"},
        SourceCase{"absolute path", ":/etc/zone", "/opt/zones", "/etc/zone", "/etc/zone"},
        SourceCase{"rule string", "EST5EDT,M3.2.0,M11.1.0", nullptr, "/usr/share/zoneinfo/EST5EDT,M3.2.0,M11.1.0",
                   "EST5EDT,M3.2.0,M11.1.0"},
        SourceCase{"climbing out", "../etc/shadow", nullptr, "", "../etc/shadow"},
        SourceCase{"climbing out midway", "Europe/../../etc/shadow", nullptr, "", "Europe/../../etc/shadow"},
        SourceCase{"climbing out at the end", "Europe/..", nullptr, "", "Europe/.."},
        SourceCase{"dots in a name", "Etc/..x/..y", nullptr, "/usr/share/zoneinfo/Etc/..x/..y", "Etc/..x/..y"}),
    testing_support::ByName());

}  // namespace
