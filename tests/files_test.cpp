// The files layer on a real disk: DOS-name resolution, text lines, records,
// whole-file replacement that never leaves a half file, and error numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <csignal>
#include <functional>
#include <memory>

#include "platform/files.h"
#include "platform/run_time_error.h"
#include "tests/support/temp_dir.h"

using testing_support::TempDir;

namespace {

int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::RunTimeError& e) {
    return e.number;
  }
  return 0;
}

int EntriesIn(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  closedir(d);
  return n;
}

TEST(DosNames, ResolvesEachComponentWithoutRegardToCase) {
  TempDir dir;
  mkdir((dir / "node1").c_str(), 0755);
  mkdir((dir / "Node1").c_str(), 0755);
  dir.Write("node1/door.sys", "a");
  dir.Write("Node1/Door.Sys", "b");
  dir.Write("node1/DOOR.SYS.bak", "c");
  // Exact match wins; else the first case variant in byte order ("Node1" < "node1").
  EXPECT_EQ(platform::ResolveDosPath(dir / "node1/door.sys"), dir / "node1/door.sys");
  EXPECT_EQ(platform::ResolveDosPath(dir / "NODE1/DOOR.SYS"), dir / "Node1/Door.Sys");
  // A name not found stays as written, and so does everything under it.
  EXPECT_EQ(platform::ResolveDosPath(dir / "NODE2/DOOR.SYS"), dir / "NODE2/DOOR.SYS");
  EXPECT_EQ(platform::ResolveDosPath(dir / "NODE1/NEW.TXT"), dir / "Node1/NEW.TXT");
}

TEST(DosNames, ReplaceAndAppendReuseTheExistingCaseVariant) {
  TempDir dir;
  dir.Write("door.sys", "old\r\n");
  platform::ReplaceFile(dir / "DOOR.SYS", "new\r\n");
  platform::AppendToFile(dir / "DOOR.SYS", "more\r\n");
  platform::PatchFile(dir / "DOOR.SYS", 0, "N");
  EXPECT_EQ(dir.Read("door.sys"), "New\r\nmore\r\n");
  EXPECT_EQ(EntriesIn(dir.path()), 1) << "no second file beside the BBS's own";
  EXPECT_EQ(platform::ReadWholeFile(dir / "DOOR.SYS"), "New\r\nmore\r\n");
  EXPECT_TRUE(platform::FileExists(dir / "Door.Sys"));
}

TEST(TextLines, EndsAndCounts) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},          // LF ends; a final line without an end counts
      {"a\r\n\r\nc", {"a", "", "c"}},
      {"a\rb\r\n", {"a", "b"}},      // a lone CR ends a line
      {" x \r\n", {" x "}},          // nothing trimmed here
      {"a\r\nb\r\n\x1a", {"a", "b"}},  // a DOS end-of-file mark
      {"art\r\n\x1aSAUCE00 trailer\r\n", {"art"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    dir.Write("T.TXT", c.bytes);
    EXPECT_EQ(platform::ReadTextLines(dir / "T.TXT"), c.lines) << c.bytes;
  }
  dir.Write("T.TXT", "1\r\n2\r\n3");
  EXPECT_EQ(platform::ReadTextLines(dir / "T.TXT", 3).size(), 3u);
  EXPECT_EQ(ErrorOf([&] { platform::ReadTextLines(dir / "T.TXT", 4); }), 62);
}

TEST(Records, NumberedFromOnePaddedPastTheEnd) {
  TempDir dir;
  dir.Write("U.DAT", std::string(4, 'a') + std::string(4, 'b') + "cc");
  EXPECT_EQ(platform::ReadRecord(dir / "U.DAT", 1, 4), "aaaa");
  EXPECT_EQ(platform::ReadRecord(dir / "U.DAT", 2, 4), "bbbb");
  EXPECT_EQ(platform::ReadRecord(dir / "U.DAT", 3, 4), std::string("cc\0\0", 4));
  EXPECT_EQ(platform::ReadRecord(dir / "U.DAT", 9, 4), std::string(4, '\0'));
  EXPECT_EQ(ErrorOf([&] { platform::ReadRecord(dir / "U.DAT", 0, 4); }), 63);
  EXPECT_EQ(ErrorOf([&] { platform::ReadRecord(dir / "U.DAT", -5, 4); }), 63);
  platform::PatchFile(dir / "U.DAT", 4, "XY");
  EXPECT_EQ(dir.Read("U.DAT"), "aaaaXYbbcc");
}

TEST(Replace, KeepsModeAndLeavesNoTempFile) {
  TempDir dir;
  dir.Write("D.SYS", "old");
  chmod((dir / "D.SYS").c_str(), 0640);
  platform::ReplaceFile(dir / "D.SYS", "new contents");
  struct stat st {};
  stat((dir / "D.SYS").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("D.SYS"), "new contents");
  EXPECT_EQ(EntriesIn(dir.path()), 1);
}

TEST(Replace, FailedWriteLeavesTheOldFileWholeAndNoTemp) {
  TempDir dir;
  dir.Write("D.SYS", "old");
  // A file-size limit makes the write fail part way, as a full disk would.
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(ErrorOf([&] { platform::ReplaceFile(dir / "D.SYS", std::string(100, 'n')); }));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 61);
  EXPECT_EQ(dir.Read("D.SYS"), "old");
  EXPECT_EQ(EntriesIn(dir.path()), 1) << "temporary file left behind";
}

TEST(Replace, FullDiskIsAnErrorNotSilentSuccess) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP();
  // Writing to /dev/full fails with ENOSPC, as a full disk does.
  EXPECT_EQ(ErrorOf([] { platform::AppendToFile("/dev/full", "x"); }), 61);
}

TEST(Errors, NumbersByCause) {
  TempDir dir;
  dir.Write("F.TXT", "x");
  mkdir((dir / "D").c_str(), 0755);
  struct Case {
    const char* what;
    std::function<void()> op;
    int number;
  };
  const Case cases[] = {
      {"missing file", [&] { platform::ReadWholeFile(dir / "NONE.TXT"); }, 53},
      {"missing length", [&] { platform::FileLength(dir / "NONE.TXT"); }, 53},
      {"missing delete", [&] { platform::DeleteFile(dir / "NONE.TXT"); }, 53},
      {"missing directory", [&] { platform::ReadWholeFile(dir / "NODIR/F.TXT"); }, 76},
      {"file as directory", [&] { platform::ReadWholeFile(dir / "F.TXT/X"); }, 76},
      {"create in missing dir", [&] { platform::ReplaceFile(dir / "NODIR/F.TXT", "x"); }, 76},
      {"directory as file", [&] { platform::ReadWholeFile(dir / "D"); }, 75},
      {"replace a directory", [&] { platform::ReplaceFile(dir / "D", "x"); }, 75},
      {"name too long", [&] { platform::ReadWholeFile(dir / std::string(300, 'N')); }, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.op), c.number) << c.what;
  EXPECT_EQ(platform::FileLength(dir / "f.txt"), 1);
}

TEST(Lock, HeldAgainstAnotherProcessUntilReleased) {
  TempDir dir;
  int fromChild[2];
  ASSERT_EQ(pipe(fromChild), 0);
  auto lock = std::make_unique<platform::FileLock>(dir / "SCORES.DAT");
  pid_t child = fork();
  if (child == 0) {
    // Another process asks the kernel who holds the lock file, then waits its turn.
    int fd = open((dir / "SCORES.DAT.LCK").c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    char seen = (fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_WRLCK &&
                 probe.l_pid == getppid())
                    ? 'H'
                    : '-';
    (void)!write(fromChild[1], &seen, 1);
    platform::FileLock second(dir / "SCORES.DAT");  // blocks until the parent lets go
    char got = 'L';
    (void)!write(fromChild[1], &got, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(c, 'H') << "the first lock is not seen by another process";
  lock.reset();
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(c, 'L');
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
