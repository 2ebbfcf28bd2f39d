// The files layer on a real disk: DOS-name resolution, text lines, records,
// whole-file replacement that never leaves a half file, and error numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dos_names.h"
#include "platform/file_lock.h"
#include "platform/file_operations.h"
#include "platform/file_reading.h"
#include "platform/file_replacement.h"
#include "platform/regular_file.h"
#include "platform/temporaries.h"
#include "platform/run_time_error.h"
#include "tests/support/as_user.h"
#include "tests/support/temp_dir.h"

using testing_support::InChild;
using testing_support::RunAs;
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

// A temporary's name as a door of this machine with that pid makes it.
std::string TempName(const std::string& base, long pid) {
  return "." + base + "." + platform::HostForNames() + "." + std::to_string(pid) + ".0.1f.tmp";
}

// The temporary a door killed in the middle of writing DOOR.SYS in dir
// leaves (SIGXFSZ from a file size limit), and its mode; "" when none.
std::string KilledWritersTemporary(const TempDir& dir, mode_t& mode) {
  const int killed = InChild([&] {
    umask(0022);
    rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    platform::ReplaceFile(dir / "DOOR.SYS", "COM1:\r\npassword\r\n");
    return 0;
  });
  if (killed != -1) return "";
  std::string left;
  DIR* d = opendir(dir.path().c_str());
  while (dirent* e = readdir(d))
    if (std::string(e->d_name).rfind(".DOOR.SYS.", 0) == 0) left = e->d_name;
  closedir(d);
  struct stat st {};
  if (left.empty() || stat((dir / left).c_str(), &st) != 0) return "";
  mode = st.st_mode & 0777;
  return left;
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

// A file read to be replaced stays open in a ReplaceBatch once renamed over
// (so a caller can free it after its lock) and is let go when the batch
// ends; one replaced unread, or one that did not exist, leaves nothing
// behind in it.
TEST(Replace, OldFilesAndTheSweepWaitForTheirHolder) {
  TempDir dir;
  dir.Write("A.TXT", "old a");
  dir.Write("B.TXT", "old b");
  // The old files this process still holds: descriptors of removed files.
  auto removedHeld = [] {
    std::vector<std::string> held;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (!ec && target.size() > 10 && target.compare(target.size() - 10, 10, " (deleted)") == 0)
        held.push_back(target.substr(target.find_last_of('/') + 1));
    }
    std::sort(held.begin(), held.end());
    return held;
  };
  const std::vector<std::string> before = removedHeld();
  // A dead door's temporary beside A.TXT: swept once the holder ends too.
  const std::string stale = TempName("A.TXT", 999999999);
  dir.Write(stale, "a password");
  {
    platform::ReplaceBatch replaced;
    platform::LocatedFile a = platform::LocateFile(dir / "A.TXT");
    std::vector<std::string> lines;
    ASSERT_TRUE(platform::ReadTextLinesToReplace(a, 5, lines, replaced));
    EXPECT_EQ(lines, std::vector<std::string>{"old a"});
    EXPECT_EQ(a.Length(), 5);
    platform::ReplaceFile(a, "new a", platform::Durability::kUnsynced, &replaced);
    platform::ReplaceFile(dir / "B.TXT", "new b", platform::Durability::kContentsSynced, &replaced);
    platform::ReplaceFile(dir / "C.TXT", "new c", platform::Durability::kUnsynced, &replaced);
    EXPECT_EQ(dir.Read("A.TXT"), "new a");
    EXPECT_EQ(dir.Read("B.TXT"), "new b");
    EXPECT_EQ(dir.Read("C.TXT"), "new c");
    std::vector<std::string> expected = before;
    expected.push_back("A.TXT (deleted)");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removedHeld(), expected);
    EXPECT_TRUE(dir.Exists(stale)) << "not swept while the holder lives";
  }
  EXPECT_EQ(removedHeld(), before);
  EXPECT_FALSE(dir.Exists(stale));
  EXPECT_EQ(EntriesIn(dir.path()), 3);
}

// Temporaries made ahead (before a lock): the replace writes into the one
// made for its file, an unused one goes when dropped, and nothing is made
// beside what the replace would refuse.
TEST(Replace, TemporariesMadeAheadAreUsedOrDropped) {
  TempDir dir;
  dir.Write("A.TXT", "old a");
  ASSERT_EQ(chmod((dir / "A.TXT").c_str(), 0640), 0);
  const mode_t mode = 0640;
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0666), 0);
  // The old file's bytes under another name: swapped out, waiting to be freed.
  auto oldKeptAside = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      n += e.is_regular_file() && e.path().filename() != "A.TXT" && dir.Read(e.path().filename()) == "old a";
    return n;
  };
  {
    platform::ReplaceBatch batch;
    batch.MakeTemporaryBeside(dir / "A.TXT");
    batch.MakeTemporaryBeside(dir / "UNUSED.TXT");
    batch.MakeTemporaryBeside(dir / "FIFO");
    EXPECT_EQ(EntriesIn(dir.path()), 4) << "A.TXT, FIFO and two temporaries";
    platform::ReplaceFile(dir / "A.TXT", "new a", platform::Durability::kUnsynced, &batch);
    EXPECT_EQ(dir.Read("A.TXT"), "new a");
    EXPECT_EQ(oldKeptAside(), 1) << "the old file waits for the batch's end to be freed";
    EXPECT_EQ(EntriesIn(dir.path()), 4) << "the replace took the temporary made for it";
    batch.DropUnusedTemporaries();
    EXPECT_EQ(EntriesIn(dir.path()), 3);
  }
  EXPECT_EQ(EntriesIn(dir.path()), 2) << "the old file freed when the batch ends";
  EXPECT_EQ(oldKeptAside(), 0);
  struct stat st {};
  ASSERT_EQ(stat((dir / "A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, mode) << "the old file's mode, not the temporary's 0600";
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
  TempDir dir;
  dir.Write("JAMBIX.ERR", "old\r\n");
  // An append that the disk cannot take (a file-size limit stands in for a
  // full disk) is an error, not silent success.
  EXPECT_EQ(InChild([&] {
              signal(SIGXFSZ, SIG_IGN);
              rlimit limit{8, 8};
              setrlimit(RLIMIT_FSIZE, &limit);
              return ErrorOf([&] { platform::AppendToFile(dir / "JAMBIX.ERR", "a longer line\r\n"); });
            }),
            61);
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

// The other process is started before the lock is taken: a child forked
// while it is held would share its open file description, and with it the
// lock, until that child ends.
TEST(Lock, HeldAgainstAnotherProcessUntilReleased) {
  TempDir dir;
  int fromChild[2], toChild[2];
  ASSERT_EQ(pipe(fromChild), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t child = fork();
  if (child == 0) {
    char go;
    if (read(toChild[0], &go, 1) != 1) _exit(1);
    // Another process asks the kernel who holds the lock file, then waits its turn.
    int fd = open((dir / "SCORES.DAT.LCK").c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // An open-file-description lock belongs to no pid: the kernel says -1.
    char seen = (fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_WRLCK && probe.l_pid == -1)
                    ? 'H'
                    : '-';
    (void)!write(fromChild[1], &seen, 1);
    platform::FileLock second(dir / "SCORES.DAT");  // blocks until the parent lets go
    char got = 'L';
    (void)!write(fromChild[1], &got, 1);
    _exit(0);
  }
  auto lock = std::make_unique<platform::FileLock>(dir / "SCORES.DAT");
  // Another use of the lock file in the holder (reading it, say) and its
  // close: a POSIX record lock would go with that close.
  close(open((dir / "SCORES.DAT.LCK").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  char c = 0;
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(c, 'H') << "the first lock is not seen by another process, or another close dropped it";
  lock.reset();
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(c, 'L');
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Every operation on a path naming something other than a regular file:
// 75, at once (a FIFO never holds the door), and the thing left as it was.
TEST(NotARegularFile, EveryOperationRefusesAndLeavesItAlone) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0666), 0);
  mkdir((dir / "DIR").c_str(), 0755);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (dir / "SOCK").c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::vector<std::string> kinds = {"FIFO", "DIR", "SOCK"};
  // A device node of its own (the null device's numbers), never the real one.
  if (mknod((dir / "DEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) kinds.push_back("DEV");
  // A link to a device, as a PCBOARD.DAT linked to /dev/zero.
  if (access("/dev/zero", R_OK) == 0 && symlink("/dev/zero", (dir / "ZERO").c_str()) == 0)
    kinds.push_back("ZERO");
  for (const std::string& k : kinds) {
    symlink(k.c_str(), (dir / (k + ".LCK")).c_str());  // the lock file beside "k"
    const std::string path = dir / k;
    struct stat before {};
    lstat(path.c_str(), &before);
    const struct {
      const char* what;
      std::function<void()> op;
    } ops[] = {
        {"read whole", [&] { platform::ReadWholeFile(path); }},
        {"read lines", [&] { platform::ReadTextLines(path); }},
        {"read 90 lines", [&] { platform::ReadTextLines(path, 90, 90); }},
        {"read record", [&] { platform::ReadRecord(path, 1, 128); }},
        {"length", [&] { platform::FileLength(path); }},
        {"replace", [&] { platform::ReplaceFile(path, "x"); }},
        {"patch", [&] { platform::PatchFile(path, 0, "x"); }},
        {"append", [&] { platform::AppendToFile(path, "x"); }},
        {"lock", [&] { platform::FileLock lock(path); }},
    };
    for (const auto& o : ops) {
      // The lock takes "k.LCK", a link to k; every other operation k itself.
      EXPECT_EQ(InChild([&] { return ErrorOf(o.op); }, 3), 75) << k << ": " << o.what;
      struct stat after {};
      ASSERT_EQ(lstat(path.c_str(), &after), 0) << k << ": " << o.what;
      EXPECT_EQ(after.st_mode, before.st_mode) << k << ": " << o.what;
      EXPECT_EQ(after.st_ino, before.st_ino) << k << ": " << o.what;
    }
  }
  close(sock);
}

TEST(TextLines, ReadsNoMoreThanTheLinesAsked) {
  TempDir dir;
  // 90 short lines, then a 4 GiB hole that reads as NULs.
  std::string lines;
  for (int i = 1; i <= 90; ++i) lines += "line " + std::to_string(i) + "\r\n";
  dir.Write("PCBOARD.DAT", lines);
  ASSERT_EQ(truncate((dir / "PCBOARD.DAT").c_str(), 4LL << 30), 0);
  const int ok = InChild(
      [&] {
        auto got = platform::ReadTextLines(dir / "PCBOARD.DAT", 90, 90);
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        // The reader's own memory, far below the file's size (kilobytes).
        return got.size() == 90 && got[89] == "line 90" && self.ru_maxrss < 200 * 1024 ? 0 : 1;
      },
      5);
  EXPECT_EQ(ok, 0) << "the whole file was read";

  const struct {
    std::string bytes;
    size_t maxLines;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\nc\r\n", 2, {"a", "b"}},
      {"a\r\nb", 5, {"a", "b"}},
      {"a\rb\nc\r\nd", 3, {"a", "b", "c"}},
      {"a\r\n\x1a" "b\r\n", 3, {"a"}},
  };
  for (const auto& c : cases) {
    dir.Write("T.TXT", c.bytes);
    EXPECT_EQ(platform::ReadTextLines(dir / "T.TXT", 0, c.maxLines), c.lines) << c.bytes;
  }
}

// A file is read straight into its string, the first read sized by the
// length seen at the open: every length around the read sizes comes back
// whole, whatever length the caller guessed, and a file that grew after
// the look is read to its new end.
struct LengthCase {
  const char* name;
  size_t bytes;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ReadAnyLength : public ::testing::TestWithParam<LengthCase> {
 protected:
  // Lines of 19 characters ended by CR LF, cut at the length.
  static std::string Text(size_t length) {
    std::string text;
    while (text.size() < length) text += "0123456789abcdefghi\r\n";
    text.resize(length);
    return text;
  }
  static std::vector<std::string> LinesOf(size_t length, size_t maxLines) {
    std::vector<std::string> lines(length / 21, "0123456789abcdefghi");
    if (length % 21 != 0) lines.push_back(std::string("0123456789abcdefghi").substr(0, std::min<size_t>(length % 21, 19)));
    if (lines.size() > maxLines) lines.resize(maxLines);
    return lines;
  }
  std::vector<std::string> ReadWithGuess(size_t maxLines, size_t guess) {
    const int fd = ::open((dir / "T.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::vector<std::string> lines = platform::ReadTextLinesFrom(fd, dir / "T.TXT", 0, maxLines, guess);
    ::close(fd);
    return lines;
  }
  TempDir dir;
};

TEST_P(ReadAnyLength, WholeWhateverTheGuess) {
  const size_t length = GetParam().bytes;
  dir.Write("T.TXT", Text(length));
  EXPECT_EQ(platform::ReadWholeFile(dir / "T.TXT"), Text(length));
  EXPECT_EQ(platform::ReadTextLines(dir / "T.TXT"), LinesOf(length, platform::kAllLines));
  for (size_t guess : {size_t{0}, length / 2, length, 2 * length + 10}) {
    EXPECT_EQ(ReadWithGuess(platform::kAllLines, guess), LinesOf(length, platform::kAllLines)) << "guess " << guess;
    EXPECT_EQ(ReadWithGuess(3, guess), LinesOf(length, 3)) << "guess " << guess;
  }
}

TEST_P(ReadAnyLength, FileThatGrewAfterTheLook) {
  const size_t length = GetParam().bytes;
  dir.Write("T.TXT", Text(length));
  const int fd = ::open((dir / "T.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  dir.Write("T.TXT", Text(length + 5000));  // the same file, longer
  EXPECT_EQ(platform::ReadTextLinesFrom(fd, dir / "T.TXT", 0, platform::kAllLines, length),
            LinesOf(length + 5000, platform::kAllLines));
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadAnyLength,
                         ::testing::Values(LengthCase{"Empty", 0}, LengthCase{"OneByte", 1},
                                           LengthCase{"PageLess1", 4095}, LengthCase{"Page", 4096},
                                           LengthCase{"PagePlus1", 4097}, LengthCase{"SixtyFourKLess1", 65535},
                                           LengthCase{"SixtyFourK", 65536}, LengthCase{"SixtyFourKPlus1", 65537},
                                           LengthCase{"ThreeHundredK", 300000}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// The kernel's protected_symlinks rule, kept by the door whatever the sysctl
// says: in a sticky world-writable folder a link is followed only when the
// door's user or the folder's owner made it; elsewhere a link is followed.
TEST(Links, StickyFolderRuleDecidesWhichLinksAreFollowed) {
  if (!testing_support::CanSwitchUsers()) GTEST_SKIP() << "needs root to own links as others";
  TempDir dir;
  mkdir((dir / "shared").c_str(), 0777);
  chmod((dir / "shared").c_str(), 01777);
  mkdir((dir / "private").c_str(), 0755);
  mkdir((dir / "others").c_str(), 0777);
  chmod((dir / "others").c_str(), 01777);
  chown((dir / "others").c_str(), 4321, 4321);
  const struct {
    const char* folder;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"shared", 1234, false},     // planted by another user
      {"shared", 0, true},         // the door's own
      {"others", 4321, true},      // the folder's owner's
      {"others", 1234, false},
      {"private", 1234, true},     // not a shared folder: a sysop's link
  };
  for (const auto& c : cases) {
    const std::string where = std::string(c.folder) + "/" + std::to_string(c.linkOwner);
    dir.Write(where + ".target", "kept\r\n");
    const std::string link = dir / (where + ".LNK");
    ASSERT_EQ(symlink((dir / (where + ".target")).c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const std::string dangling = dir / (where + ".NEW");
    ASSERT_EQ(symlink((dir / (where + ".created")).c_str(), dangling.c_str()), 0);
    ASSERT_EQ(lchown(dangling.c_str(), c.linkOwner, c.linkOwner), 0);

    const int expected = c.followed ? 0 : 70;
    EXPECT_EQ(ErrorOf([&] { platform::ReadWholeFile(link); }), expected) << where;
    EXPECT_EQ(ErrorOf([&] { platform::AppendToFile(link, "log\r\n"); }), expected) << where;
    EXPECT_EQ(ErrorOf([&] { platform::ReplaceFile(link, "new\r\n"); }), expected) << where;
    EXPECT_EQ(ErrorOf([&] { platform::ReplaceFile(dangling, "new\r\n"); }), expected) << where;
    EXPECT_EQ(dir.Read(where + ".target"), c.followed ? "new\r\n" : "kept\r\n") << where;
    EXPECT_EQ(dir.Exists(where + ".created"), c.followed) << where;
    struct stat st {};
    lstat(link.c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << where << ": the link itself is never replaced";
  }
}

// A lock another process holds: the wait asks its stop question while it
// blocks and ends without the lock when told, and gives up after its bound.
// Each wait runs in a child of its own, so a wait without an end fails the
// test instead of hanging it.
TEST(Lock, WaitEndsWhenToldOrAfterItsBound) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    platform::FileLock lock(dir / "SCORES.DAT");
    (void)!write(ready[1], "L", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  auto seconds = [](const std::function<int()>& body, int& result) {
    auto start = std::chrono::steady_clock::now();
    result = InChild(body, 3);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  int result = 0;
  double took = seconds(
      [&] {
        int asked = 0;
        platform::FileLock stopped(dir / "SCORES.DAT", [&] { return ++asked >= 3; });
        return stopped.Held() ? 1 : asked;  // asked at every check while waiting
      },
      result);
  EXPECT_EQ(result, 3);
  EXPECT_LT(took, 1.0);

  took = seconds([&] { return ErrorOf([&] { platform::FileLock bounded(dir / "SCORES.DAT", {}, 0.3); }); },
                 result);
  EXPECT_EQ(result, 70);
  EXPECT_GE(took, 0.3);
  EXPECT_LT(took, 1.5);

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  platform::FileLock free(dir / "SCORES.DAT", [] { return true; }, 0.3);
  EXPECT_TRUE(free.Held()) << "a free lock is taken without asking";
}

// Owner, group and mode come back with a rewritten file; where they cannot
// be given (another user's file) or no temporary can be made (a folder the
// door may not write), the file is written in place; a file the door may
// not write is 70 and stays as it was.
TEST(Replace, KeepsOwnersRulesAsAnotherUser) {
  if (!testing_support::CanSwitchUsers()) GTEST_SKIP() << "needs root to switch users";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  mkdir((dir / "open").c_str(), 0777);
  chmod((dir / "open").c_str(), 0777);
  mkdir((dir / "closed").c_str(), 0755);
  const struct {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    int error;
  } cases[] = {
      {"open/BBS.SYS", 1234, 100, 0664, 0},               // the BBS's file, group-writable
      {"open/MINE.SYS", testing_support::kNobody, 100, 0640, 0},
      {"open/READONLY.SYS", testing_support::kNobody, testing_support::kNoGroup, 0444, 70},
      {"closed/DOOR.SYS", testing_support::kNobody, testing_support::kNoGroup, 0644, 0},
      {"closed/OTHERS.SYS", 1234, 1234, 0644, 70},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, "old contents of the file\r\n");
    chown((dir / c.name).c_str(), c.owner, c.group);
    chmod((dir / c.name).c_str(), c.mode);
    struct stat before {};
    stat((dir / c.name).c_str(), &before);
    const int got = RunAs(testing_support::kNobody, testing_support::kNoGroup, {100},
                          [&] { return ErrorOf([&] { platform::ReplaceFile(dir / c.name, "new\r\n"); }); });
    EXPECT_EQ(got, c.error) << c.name;
    struct stat after {};
    stat((dir / c.name).c_str(), &after);
    EXPECT_EQ(after.st_uid, c.owner) << c.name;
    EXPECT_EQ(after.st_gid, c.group) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(dir.Read(c.name), c.error ? "old contents of the file\r\n" : "new\r\n") << c.name;
  }
  EXPECT_EQ(EntriesIn(dir / "open"), 3) << "no temporary left";
}

TEST(Replace, KeepsOwnerGroupAndModeWhereTheDoorMaySetThem) {
  TempDir dir;
  dir.Write("DOOR.SYS", "old\r\n");
  const bool root = geteuid() == 0;
  const uid_t owner = root ? 1234 : geteuid();
  const gid_t group = root ? 100 : getegid();
  ASSERT_EQ(chown((dir / "DOOR.SYS").c_str(), owner, group), 0);
  chmod((dir / "DOOR.SYS").c_str(), 0664);
  struct stat before {};
  stat((dir / "DOOR.SYS").c_str(), &before);
  platform::ReplaceFile(dir / "DOOR.SYS", "new\r\n");
  struct stat after {};
  stat((dir / "DOOR.SYS").c_str(), &after);
  EXPECT_EQ(after.st_uid, owner);
  EXPECT_EQ(after.st_gid, group);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, not written in place";
  EXPECT_EQ(dir.Read("DOOR.SYS"), "new\r\n");
}

// The temporary of an old file is never more readable than the file: its
// own mode where its group may read no more than anyone may, else 0600.
// Seen in the temporary a door killed mid-write leaves.
TEST(Replace, TemporaryIsNoMoreReadableThanTheFile) {
  const struct {
    mode_t file, temporary;
  } cases[] = {{0644, 0644}, {0600, 0600}, {0640, 0600}, {0604, 0600}, {0666, 0666 & ~0022}};
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("DOOR.SYS", "old\r\n");
    chmod((dir / "DOOR.SYS").c_str(), c.file);
    mode_t mode = 0;
    ASSERT_NE(KilledWritersTemporary(dir, mode), "") << "the write was meant to kill the child";
    EXPECT_EQ(mode, c.temporary) << std::oct << c.file;
  }
}

// A door killed while writing leaves its temporary: private (0600) even for a
// new file, and removed by the next write of that file once its pid is gone.
// Nothing else is touched: a live door's temporary, other names, other users'.
TEST(Replace, TemporariesArePrivateAndStaleOnesGoNextTime) {
  TempDir dir;
  mode_t mode = 0;
  const std::string left = KilledWritersTemporary(dir, mode);
  ASSERT_NE(left, "") << "the write was meant to kill the child";
  EXPECT_EQ(mode, 0600u) << "a temporary holding the password is the door's alone";

  const std::string live = TempName("DOOR.SYS", getppid());
  const std::string deadOther = TempName("DOOR.SYS", 999999999);
  // Made on another machine: its pid says nothing here.
  const std::string elsewhere = "." + std::string("DOOR.SYS.other-host.999999999.0.1f.tmp");
  dir.Write(elsewhere, "x");
  dir.Write(live, "x");
  dir.Write(deadOther, "x");
  chown((dir / deadOther).c_str(), 1234, 1234);  // another user's (as root)
  const bool otherOwned = geteuid() == 0;
  dir.Write(".DOOR.SYS.bak", "x");
  dir.Write(TempName("CALLINFO.BBS", 999999999), "x");
  platform::ReplaceFile(dir / "DOOR.SYS", "new\r\n");
  EXPECT_FALSE(dir.Exists(left)) << "the killed door's temporary";
  EXPECT_TRUE(dir.Exists(live));
  EXPECT_TRUE(dir.Exists(".DOOR.SYS.bak"));
  EXPECT_TRUE(dir.Exists(TempName("CALLINFO.BBS", 999999999))) << "another file's temporary";
  EXPECT_TRUE(dir.Exists(elsewhere)) << "another machine's temporary";
  EXPECT_EQ(dir.Exists(deadOther), otherOwned);
  EXPECT_EQ(dir.Read("DOOR.SYS"), "new\r\n");
}

}  // namespace
