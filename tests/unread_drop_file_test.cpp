// A drop file that exists but cannot be read is never written back: the
// built door, started on the caller's pty as a host starts it, meets a drop
// file its user may not read, or an open or a read that fails (descriptors
// used up, a failing disk: real system calls failed by strace's fault
// injection), logs the error and leaves the file exactly as the BBS wrote
// it: the same bytes, mode, owner, inode and modification time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/as_user.h"
#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"

using namespace testing_support;

namespace {

struct Kind {
  const char* name;
  std::string bytes;  // as the BBS wrote it
};

struct Fault {
  const char* name;
  bool unreadable;                  // mode 0220: the door's user may write it but not read it
  std::vector<std::string> inject;  // strace's options that fail the first call on the file
  int error;                        // the number JAMBIX.ERR names
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

std::string Strace() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

std::vector<Kind> Kinds() {
  return {{"DOOR.SYS", CrLfText(DoorSysLines())},
          {"CALLINFO.BBS", CrLfText(CallInfoLines())},
          {"PCBOARD.SYS", PcboardSysRecord()}};
}

std::vector<Fault> Faults() {
  return {
      {"NoReadPermission", true, {}, 70},
      {"NoDescriptorLeft", false, {"-e", "trace=openat", "-e", "inject=openat:error=EMFILE:when=1"}, 67},
      {"SystemFileTableFull", false, {"-e", "trace=openat", "-e", "inject=openat:error=ENFILE:when=1"}, 67},
      {"DiskFailsOnRead", false, {"-e", "trace=read,pread64", "-e", "inject=read,pread64:error=EIO:when=1"}, 57},
  };
}

class UnreadDropFile : public ::testing::TestWithParam<std::tuple<Kind, Fault>> {};

TEST_P(UnreadDropFile, LeftExactlyAsTheBbsWroteIt) {
  const auto& [kind, fault] = GetParam();
  const std::string strace = Strace();
  if (!fault.inject.empty() && strace.empty()) GTEST_SKIP() << "strace is not installed";

  TempDir node, logs, bin;
  chmod(node.path().c_str(), 0777);  // the door's user writes JAMBIX.ERR here
  node.Write("trakka.cfg", CrLfText({kind.name, "Harbour Lights", "Sam", "Sysop"}));
  node.Write(kind.name, kind.bytes);
  node.Write("PCBOARD.DAT", PcboardDatText(node / "USERS"));
  node.Write("USERS", UserFileBytes({{}, {}}));
  const std::string path = node / kind.name;

  DoorProcess door;
  ASSERT_TRUE(door.Ready()) << "no pty";
  door.onStdio = true;
  std::string program = TRAKKA_BINARY;
  if (fault.unreadable) {
    ASSERT_EQ(chmod(path.c_str(), 0220), 0);
    // Root reads any file: the door then runs as nobody, the file's owner,
    // from a copy nobody may run wherever the build folder lies.
    if (CanSwitchUsers()) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNoGroup), 0);
      door.user = DoorProcess::User{kNobody, kNoGroup};
      chmod(bin.path().c_str(), 0755);
      program = bin / "trakka";
      std::filesystem::copy_file(TRAKKA_BINARY, program);
      chmod(program.c_str(), 0755);
    }
  }
  if (!fault.inject.empty()) {
    door.launcher = {strace, "-qq", "-o", "/dev/null", "-P", kind.name};
    door.launcher.insert(door.launcher.end(), fault.inject.begin(), fault.inject.end());
    door.environment = {"ASAN_OPTIONS=detect_leaks=0"};  // the leak check cannot run under a tracer
  }
  // A modification time long past, so that a rewrite shows even within the second.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  ASSERT_TRUE(door.Start(program, node.path(), "trakka.cfg", logs / "stderr"));
  EXPECT_EQ(door.WaitExit(30), 0) << logs.Read("stderr");

  const std::string log = node.Exists("JAMBIX.ERR") ? node.Read("JAMBIX.ERR") : "";
  EXPECT_NE(log.find("ERROR #  " + std::to_string(fault.error) + "  in Line"), std::string::npos)
      << "the fault was met and logged: " << log << logs.Read("stderr");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "not written";
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "not written";
  chmod(path.c_str(), 0644);  // for the test's own read, if it is not root
  EXPECT_EQ(node.Read(kind.name), kind.bytes) << "byte for byte";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(node.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = {kind.name, "JAMBIX.ERR", "PCBOARD.DAT", "USERS", "trakka.cfg"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want) << "no temporary left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndFaults, UnreadDropFile, ::testing::Combine(::testing::ValuesIn(Kinds()), ::testing::ValuesIn(Faults())),
    [](const ::testing::TestParamInfo<std::tuple<Kind, Fault>>& info) {
      std::string kind = std::get<0>(info.param).name;
      kind.erase(kind.find('.'), 1);
      return kind + std::get<1>(info.param).name;
    });

}  // namespace
