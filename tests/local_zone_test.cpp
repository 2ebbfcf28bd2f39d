// The local zone as the clock finds and reads it: each way TZ and TZDIR
// name it, the files it will not read (a FIFO, a folder, one too large, a
// name climbing out of the zone folder), and when the clock reads it.
#include "platform/local_zone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/civil_date.h"
#include "platform/linux_clock.h"
#include "tests/support/case_name.h"
#include "tests/support/libc_zone.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ZoneVariables;

const int64_t kJuly2026 = platform::DaysFromCivil(2026, 7, 15) * 86400;
// India has kept +05:30 all year since 1945.
const char kKolkata[] = "/usr/share/zoneinfo/Asia/Kolkata";

std::string ReadAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder laid out for the cases: zones/Kolkata (a real zone file),
// Kolkata beside the zones folder, a FIFO, and a valid zone file padded
// past any real one's size.
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = ReadAll(kKolkata);
    ASSERT_FALSE(bytes.empty()) << kKolkata;
    std::filesystem::create_directory(dir_ / "zones");
    dir_.Write("zones/Kolkata", bytes);
    dir_.Write("Kolkata", bytes);
    dir_.Write("large", bytes + std::string(70 * 1024, '\n'));
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  }
  int64_t ShiftWith(std::optional<std::string> tz, std::optional<std::string> tzdir) {
    ZoneVariables vars(std::move(tz), std::move(tzdir), false);
    return platform::LocalClockShift(kJuly2026);
  }
  testing_support::TempDir dir_;
};

TEST_F(LocalZone, FoundAsTheCLibraryFindsIt) {
  EXPECT_EQ(ShiftWith(":" + dir_ / "zones/Kolkata", std::nullopt), 19800) << "an absolute path";
  EXPECT_EQ(ShiftWith(dir_ / "zones/Kolkata", std::nullopt), 19800) << "an absolute path, no colon";
  EXPECT_EQ(ShiftWith("Kolkata", dir_ / "zones"), 19800) << "a name under TZDIR";
  EXPECT_EQ(ShiftWith(":Kolkata", dir_ / "zones"), 19800) << "a name after a colon";
  EXPECT_EQ(ShiftWith("Asia/Kolkata", std::nullopt), 19800) << "a name under the zone folder";
  EXPECT_EQ(ShiftWith("Asia/Kolkata", ""), 19800) << "an empty TZDIR";
  EXPECT_EQ(ShiftWith("EST5EDT,M3.2.0,M11.1.0", dir_ / "zones"), -14400) << "a rule string";
  EXPECT_EQ(ShiftWith("", std::nullopt), 0) << "empty: UTC";
  EXPECT_EQ(ShiftWith(":", std::nullopt), 0) << "a colon alone: UTC";
  EXPECT_EQ(ShiftWith("Nowhere/Zone", std::nullopt), 0) << "no such zone: UTC";
  {
    ZoneVariables vars(std::nullopt, std::nullopt);
    std::tm tm{};
    const time_t t = kJuly2026;
    localtime_r(&t, &tm);
    EXPECT_EQ(platform::LocalClockShift(kJuly2026), tm.tm_gmtoff) << "unset: the machine's /etc/localtime";
  }
}

TEST_F(LocalZone, FilesItWillNotRead) {
  EXPECT_EQ(ShiftWith("../Kolkata", dir_ / "zones"), 0) << "a name climbing out of the zone folder";
  EXPECT_EQ(ShiftWith("zones/../Kolkata", dir_.path()), 0) << "a name climbing midway";
  EXPECT_EQ(ShiftWith(":" + dir_ / "fifo", std::nullopt), 0) << "a FIFO, which must not block the read";
  EXPECT_EQ(ShiftWith("zones", dir_.path()), 0) << "a folder";
  EXPECT_EQ(ShiftWith(":" + dir_ / "large", std::nullopt), 0) << "a file larger than any zone file";
}

// The zone is read at the clock's first reading, not when it is made, and
// its offset is kept for the run.
TEST_F(LocalZone, TheClockReadsItAtItsFirstReading) {
  timespec t{kJuly2026 + 3600, 0};
  std::optional<ZoneVariables> vars;
  vars.emplace("UTC0", std::nullopt);
  platform::LinuxClock clock([&] { return t; });
  vars.reset();
  vars.emplace(":" + dir_ / "zones/Kolkata", std::nullopt);
  EXPECT_EQ(platform::TimeText(clock.Now()), "06:30:00");
  vars.reset();
  vars.emplace("UTC0", std::nullopt);
  EXPECT_EQ(platform::TimeText(clock.Now()), "06:30:00");
}

}  // namespace
