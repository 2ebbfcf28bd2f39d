// What ReadSmallFile reads whole and what it declines: the size bound at its
// edge, and what is not a regular file (a FIFO must not block the open, a
// device must not be opened at all).
#include "platform/small_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

// A pty's terminal end stands for a serial port: opening one alone moves its
// modem lines. Its opens are seen through inotify, and nobody else opens it.
TEST_F(SmallFile, ADeviceIsNeverOpened) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  ASSERT_EQ(symlink(device.c_str(), (dir_ / "zone").c_str()), 0);  // as TZ or a terminfo alias may name it
  const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(inotify_add_watch(opens, device.c_str(), IN_OPEN), 0);
  char events[4096];

  EXPECT_EQ(Read("zone"), std::nullopt);
  EXPECT_EQ(platform::ReadSmallFile(device, kMost), std::nullopt);
  EXPECT_LT(read(opens, events, sizeof events), 0) << "the device was opened";

  // The watch does see an open of the device.
  const int slave = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  EXPECT_GT(read(opens, events, sizeof events), 0) << "inotify reports no open here";
  close(slave);
  close(opens);
  close(master);
}

}  // namespace
