// What ReadSmallFile reads whole and what it declines: the size bound at its
// edge, and what is not a regular file (a FIFO must not block the open).
#include "platform/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kMost = 100;

class SmallFile : public ::testing::Test {
 protected:
  std::optional<std::string> Read(const std::string& name) { return platform::ReadSmallFile(dir_ / name, kMost); }
  testing_support::TempDir dir_;
};

TEST_F(SmallFile, ARegularFileUpToTheBoundReadsWhole) {
  dir_.Write("empty", "");
  dir_.Write("at-bound", std::string(kMost, 'x'));
  dir_.Write("binary", std::string("a\0b\n", 4));
  EXPECT_EQ(Read("empty"), std::string());
  EXPECT_EQ(Read("at-bound"), std::string(kMost, 'x'));
  EXPECT_EQ(Read("binary"), std::string("a\0b\n", 4));
}

TEST_F(SmallFile, WhatIsNotASmallRegularFileIsNothing) {
  dir_.Write("over-bound", std::string(kMost + 1, 'x'));
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir_ / "folder").c_str(), 0700), 0);
  EXPECT_EQ(Read("over-bound"), std::nullopt);
  EXPECT_EQ(Read("fifo"), std::nullopt) << "opened without waiting for a writer";
  EXPECT_EQ(Read("folder"), std::nullopt);
  EXPECT_EQ(Read("missing"), std::nullopt);
}

}  // namespace
