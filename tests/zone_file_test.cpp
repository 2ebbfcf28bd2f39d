// Compiled zone files: every file of the machine's zone folder judged
// against localtime_r reading the same file, at each transition and a
// second either side, far in the past and the future, and around every
// change the footer's rule makes up to 2100; then files built here for
// what the folder may not show (version 1 alone, a footer that does not
// read, leap seconds, damaged files).
#include "platform/zone_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/civil_date.h"
#include "tests/support/case_name.h"
#include "tests/support/libc_zone.h"

namespace fs = std::filesystem;

namespace {

using testing_support::ChangesOf;
using testing_support::LibcUtcOffset;
using testing_support::LibcWallClock;
using testing_support::WallClockOf;

const fs::path kZoneFolder = "/usr/share/zoneinfo";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The zone files under one folder of the zone folder ("." for those at its
// top): regular files (links are the same files again) that begin "TZif".
std::vector<fs::path> ZoneFiles(const std::string& folder) {
  std::vector<fs::path> files;
  auto take = [&](const fs::directory_entry& e) {
    if (!e.is_regular_file() || e.is_symlink()) return;
    std::ifstream in(e.path(), std::ios::binary);
    char magic[4] = {};
    if (in.read(magic, 4) && std::string(magic, 4) == "TZif") files.push_back(e.path());
  };
  if (folder == ".") {
    for (const auto& e : fs::directory_iterator(kZoneFolder)) take(e);
  } else if (fs::is_directory(kZoneFolder / folder)) {
    for (const auto& e : fs::recursive_directory_iterator(kZoneFolder / folder)) take(e);
  }
  return files;
}

// Where the door's reading and localtime_r's are compared for a file.
std::vector<int64_t> Instants(const platform::ZoneFile& zone) {
  std::vector<int64_t> at = {-100000000000, -2208988800, -1, 0, 2147483647, 2147483648, 32503680000, 253402300799};
  for (uint32_t i = 0; i < zone.TransitionCount(); ++i)
    for (int64_t d : {-1, 0, 1}) at.push_back(zone.Transition(i) + d);
  const int64_t last = zone.TransitionCount() ? zone.Transition(zone.TransitionCount() - 1) : 0;
  const int64_t end = platform::DaysFromCivil(2100, 1, 1) * 86400;
  if (zone.HasFooter() && last < end) {
    for (int64_t c : ChangesOf(LibcUtcOffset, last, end, 14 * 86400))
      for (int64_t d : {-1, 0, 1}) at.push_back(c + d);
    for (int64_t t = last; t < end; t += 14 * 86400) at.push_back(t);
  }
  // The leap seconds of a right/ zone, and a second either side.
  auto leaps = [&](int64_t t) { return zone.LeapSecondsAt(t); };
  for (int64_t c : ChangesOf(leaps, 0, end, 30 * 86400))
    for (int64_t d : {-1, 0, 1}) at.push_back(c + d);
  return at;
}

struct FolderCase {
  const char* folder;
  bool required;  // tzdata always has it; right/ comes with some packagings only (posix/ is links to the rest)
};

void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << (std::string(c.folder) == "." ? "top" : testing_support::CaseName(c.folder));
}

class ZoneFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ZoneFolder, EveryFileReadsAsLocaltimeReadsIt) {
  const std::vector<fs::path> files = ZoneFiles(GetParam().folder);
  if (files.empty() && !GetParam().required) GTEST_SKIP() << "no " << GetParam().folder << " in " << kZoneFolder;
  ASSERT_FALSE(files.empty()) << "no zone files in " << (kZoneFolder / GetParam().folder);
  for (const fs::path& file : files) {
    const std::string bytes = ReadAll(file);
    const std::optional<platform::ZoneFile> zone = platform::ZoneFile::Parse(bytes);
    ASSERT_TRUE(zone.has_value()) << file;
    testing_support::ZoneVariables vars(":" + file.string(), std::nullopt);
    for (int64_t t : Instants(*zone)) {
      ASSERT_EQ(WallClockOf(t + zone->UtcOffsetAt(t) - zone->LeapSecondsAt(t)), LibcWallClock(t))
          << file << " at " << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ZoneFolder,
                         ::testing::Values(FolderCase{".", true}, FolderCase{"Africa", true},
                                           FolderCase{"America", true}, FolderCase{"Antarctica", true},
                                           FolderCase{"Asia", true}, FolderCase{"Atlantic", true},
                                           FolderCase{"Australia", true}, FolderCase{"Europe", true},
                                           FolderCase{"Indian", true}, FolderCase{"Pacific", true},
                                           FolderCase{"Etc", true}, FolderCase{"right", false}),
                         ::testing::PrintToStringParamName());

// A zone file built to order.
struct Built {
  char version = '2';
  std::vector<int64_t> transitions;
  std::vector<uint8_t> typeOfTransition;
  std::vector<std::pair<int32_t, bool>> types;  // UTC offset, summer time
  std::vector<std::pair<int64_t, int32_t>> leaps;
  std::string footer;
  int32_t v1Shift = 0;  // added to the 32-bit block's offsets, to tell the blocks apart

  std::string Bytes() const {
    std::string out;
    auto put = [&](uint64_t v, int size) {
      for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto block = [&](int timeSize, int32_t shift) {
      out += "TZif";
      out.push_back(version);
      out.append(15, '\0');
      const uint32_t counts[] = {0, 0, static_cast<uint32_t>(leaps.size()), static_cast<uint32_t>(transitions.size()),
                                 static_cast<uint32_t>(types.size()), 4};
      for (uint32_t c : counts) put(c, 4);
      for (int64_t t : transitions) put(static_cast<uint64_t>(t), timeSize);
      for (uint8_t i : typeOfTransition) out.push_back(static_cast<char>(i));
      for (const auto& [offset, summer] : types) {
        put(static_cast<uint32_t>(offset + shift), 4);
        out.push_back(summer ? 1 : 0);
        out.push_back(0);
      }
      out += std::string("ABC\0", 4);
      for (const auto& [t, correction] : leaps) {
        put(static_cast<uint64_t>(t), timeSize);
        put(static_cast<uint32_t>(correction), 4);
      }
    };
    block(4, v1Shift);
    if (version != '\0') {
      block(8, 0);
      out += "\n" + footer + "\n";
    }
    return out;
  }
};

const int64_t kJan2030 = platform::DaysFromCivil(2030, 1, 15) * 86400;
const int64_t kJul2030 = platform::DaysFromCivil(2030, 7, 15) * 86400;

TEST(BuiltZoneFiles, TheSixtyFourBitBlockAndTheFooterAfterTheLastTransition) {
  Built b;
  b.transitions = {-5000000000, 1000};  // the first before 1901: only the 64-bit block holds it
  b.typeOfTransition = {0, 1};
  b.types = {{7200, true}, {3600, false}};
  b.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
  b.v1Shift = 600;
  const std::string bytes = b.Bytes();
  const std::optional<platform::ZoneFile> z = platform::ZoneFile::Parse(bytes);
  ASSERT_TRUE(z.has_value());
  EXPECT_EQ(z->UtcOffsetAt(-6000000000), 3600) << "before the first: the first standard type";
  EXPECT_EQ(z->UtcOffsetAt(-5000000000), 7200);
  EXPECT_EQ(z->UtcOffsetAt(999), 7200);
  EXPECT_EQ(z->UtcOffsetAt(1000), 3600);
  EXPECT_EQ(z->UtcOffsetAt(kJan2030), 3600) << "the footer's winter";
  EXPECT_EQ(z->UtcOffsetAt(kJul2030), 7200) << "the footer's summer, where the last type says winter";
}

TEST(BuiltZoneFiles, WhatHoldsWithoutAFooterOrBeforeTheFirstTransition) {
  Built v1;
  v1.version = '\0';
  v1.transitions = {1000};
  v1.typeOfTransition = {1};
  v1.types = {{-18000, true}, {-14400, true}};
  const std::string v1Bytes = v1.Bytes();
  const std::optional<platform::ZoneFile> a = platform::ZoneFile::Parse(v1Bytes);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->UtcOffsetAt(0), -18000) << "every type summer time: type 0";
  EXPECT_EQ(a->UtcOffsetAt(kJul2030), -14400) << "no footer: the last transition's type";

  Built junk;
  junk.transitions = {1000};
  junk.typeOfTransition = {0};
  junk.types = {{19800, false}};
  junk.footer = "not a rule";
  const std::string junkBytes = junk.Bytes();
  const std::optional<platform::ZoneFile> b = platform::ZoneFile::Parse(junkBytes);
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(b->HasFooter());
  EXPECT_EQ(b->UtcOffsetAt(kJul2030), 19800) << "a footer that does not read: the last type";
}

TEST(BuiltZoneFiles, LeapSecondsCountFromTheirInstant) {
  Built b;
  b.types = {{0, false}};
  b.leaps = {{78796800, 1}, {94694401, 2}, {126230402, 1}};  // the last taken back
  const std::string bytes = b.Bytes();
  const std::optional<platform::ZoneFile> z = platform::ZoneFile::Parse(bytes);
  ASSERT_TRUE(z.has_value());
  const std::pair<int64_t, int64_t> table[] = {{78796799, 0}, {78796800, 1}, {94694400, 1},
                                               {94694401, 2}, {126230402, 1}, {kJul2030, 1}};
  for (const auto& [t, leaps] : table) EXPECT_EQ(z->LeapSecondsAt(t), leaps) << t;
}

// Damage anywhere in the counted blocks is no zone; a cut footer is only
// no footer.
TEST(BuiltZoneFiles, DamagedFilesAreNoZone) {
  Built b;
  b.transitions = {1000, 2000};
  b.typeOfTransition = {1, 0};
  b.types = {{0, false}, {3600, true}};
  b.leaps = {{1500, 1}};
  b.footer = "UTC0";
  const std::string whole = b.Bytes();
  const size_t footerAt = whole.size() - std::string("\nUTC0\n").size();
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::optional<platform::ZoneFile> z = platform::ZoneFile::Parse(std::string_view(whole).substr(0, n));
    EXPECT_EQ(z.has_value(), n >= footerAt) << "cut at " << n;
    if (z) {
      EXPECT_FALSE(z->HasFooter()) << "cut at " << n;
    }
  }
  std::string badMagic = whole;
  badMagic[0] = 'X';
  EXPECT_FALSE(platform::ZoneFile::Parse(badMagic));
  Built badIndex = b;
  badIndex.typeOfTransition = {2, 0};
  EXPECT_FALSE(platform::ZoneFile::Parse(badIndex.Bytes()));
  Built noTypes = b;
  noTypes.transitions.clear();
  noTypes.typeOfTransition.clear();
  noTypes.types.clear();
  EXPECT_FALSE(platform::ZoneFile::Parse(noTypes.Bytes()));
}

}  // namespace
