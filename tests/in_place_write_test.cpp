// A file the door's user may write but not replace (a folder it may not
// write, or an owner it may not give) is written in place. A failure between
// the write and the truncate, injected by the kernel (a seccomp filter on
// ftruncate and fsync), must leave the file old or new, and where the old
// bytes cannot be put back, keep them whole in a copy the error log names.
// A door killed at the truncate leaves that copy too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "door/program_end.h"
#include "platform/file_replacement.h"
#include "platform/run_time_error.h"
#include "tests/support/as_user.h"
#include "tests/support/case_name.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/syscall_faults.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using testing_support::kNobody;
using testing_support::kNoGroup;
using testing_support::SyscallFault;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string kOld = [] {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "OLD LINE " + std::to_string(i) + " OF THE BBS'S OWN RECORD\r\n";
  return text;
}();
const std::string kNew = "NEW LINE 1\r\nNEW LINE 2\r\n";

// The kept copies (".NAME.<host>.<pid>.<n>.<hex>.old") in a folder.
std::vector<std::string> KeptCopies(const std::string& dir) {
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0) copies.push_back(e.path().string());
  }
  return copies;
}

std::string Read(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// A node as a BBS host sets it up for a door of another user: the door's
// own folder (nobody's) and a drop folder holding the file.
struct Node {
  TempDir root;
  std::string door = root / "door", drop = root / "drop", file = drop + "/DOOR.SYS";
  // folderWritable: the drop folder is open to the door (the file's owner
  // is then what it may not give); else only the file is.
  explicit Node(bool folderWritable, const std::string& old = kOld) {
    chmod(root.path().c_str(), 0755);
    mkdir(door.c_str(), 0755);
    chown(door.c_str(), kNobody, kNoGroup);
    mkdir(drop.c_str(), 0755);
    chmod(drop.c_str(), folderWritable ? 0777 : 0755);
    root.Write("drop/DOOR.SYS", old);
    chmod(file.c_str(), 0666);  // root's file, which the door may write
  }
};

enum class Ending { kOldOrNew, kCopyNamed, kKilledWithCopy };

struct InPlaceCase {
  const char* name;
  bool folderWritable;
  std::vector<SyscallFault> faults;
  Ending ending;
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

class InPlaceFailure : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceFailure, LeavesTheFileOldOrNewOrItsOldBytesKeptWhole) {
  if (!testing_support::CanSwitchUsers()) GTEST_SKIP() << "needs root to run the door as another user";
  const InPlaceCase& c = GetParam();
  Node node(c.folderWritable);
  TempDir notes;
  const std::string noteFile = notes / "note";
  chmod(notes.path().c_str(), 0777);
  const int status = testing_support::RunAs(kNobody, kNoGroup, {}, [&] {
    if (chdir(node.door.c_str()) != 0) return 90;
    if (!testing_support::InjectSyscallFaults(c.faults)) return 91;
    try {
      platform::ReplaceFile(node.file, kNew);
      return 0;
    } catch (const platform::RunTimeError& e) {
      if (FILE* f = std::fopen(noteFile.c_str(), "wb")) {
        std::fputs(e.note.c_str(), f);
        std::fclose(f);
      }
      return e.number;
    }
  });
  ASSERT_NE(status, 90);
  ASSERT_NE(status, 91) << "seccomp filter not installed";
  struct stat st {};
  ASSERT_EQ(stat(node.file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u) << "still the BBS's file";
  EXPECT_EQ(st.st_mode & 07777, 0666u);

  const std::string now = Read(node.file);
  std::vector<std::string> copies = KeptCopies(node.drop);
  for (const std::string& copy : KeptCopies(node.door)) copies.push_back(copy);
  switch (c.ending) {
    case Ending::kOldOrNew:
      EXPECT_EQ(status, 57) << "the failure is reported";
      EXPECT_EQ(now, kOld) << "the old bytes are put back";
      EXPECT_TRUE(copies.empty()) << "no copy is left once the file is whole";
      EXPECT_EQ(Read(noteFile), "");
      break;
    case Ending::kCopyNamed: {
      EXPECT_EQ(status, 57);
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(Read(copies[0]), kOld) << "the old bytes kept whole";
      const std::string note = Read(noteFile);
      EXPECT_NE(note.find(copies[0].substr(copies[0].find_last_of('/') + 1)), std::string::npos) << note;
      EXPECT_NE(note.find("DOOR.SYS"), std::string::npos) << note;
      ASSERT_EQ(stat(copies[0].c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy may hold a password";
      EXPECT_EQ(st.st_uid, kNobody);
      break;
    }
    case Ending::kKilledWithCopy:
      EXPECT_EQ(status, -1) << "killed at the truncate";
      if (now != kOld && now != kNew) {
        ASSERT_EQ(copies.size(), 1u) << "the file is neither old nor new: " << now;
        EXPECT_EQ(Read(copies[0]), kOld);
      }
      break;
  }
}

const SyscallFault kTruncateFails{SYS_ftruncate, EIO};
const SyscallFault kSyncFails{SYS_fsync, EIO};
const SyscallFault kKilledAtTruncate{SYS_ftruncate, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceFailure,
    ::testing::Values(
        InPlaceCase{"FolderClosed_TruncateFails", false, {kTruncateFails}, Ending::kOldOrNew},
        InPlaceCase{"OwnerKept_TruncateFails", true, {kTruncateFails}, Ending::kOldOrNew},
        InPlaceCase{"FolderClosed_TruncateAndSyncFail", false, {kTruncateFails, kSyncFails}, Ending::kCopyNamed},
        InPlaceCase{"OwnerKept_TruncateAndSyncFail", true, {kTruncateFails, kSyncFails}, Ending::kCopyNamed},
        InPlaceCase{"FolderClosed_KilledAtTruncate", false, {kKilledAtTruncate}, Ending::kKilledWithCopy},
        InPlaceCase{"OwnerKept_KilledAtTruncate", true, {kKilledAtTruncate}, Ending::kKilledWithCopy}),
    testing_support::ByName());

// The door's write-back of a DOOR.SYS it read, where the old bytes cannot be
// put back: JAMBIX.ERR names the copy that holds them.
TEST(InPlaceWriteBack, ErrorLogNamesTheKeptCopy) {
  if (!testing_support::CanSwitchUsers()) GTEST_SKIP() << "needs root to run the door as another user";
  // Lines past the 52 the BBS reads back: the write-back is shorter.
  std::vector<std::string> lines = testing_support::DoorSysLines();
  for (int i = 0; i < 20; ++i) lines.push_back("A LINE OF THE BBS'S OWN AFTER THE RECORD");
  const std::string old = testing_support::CrLfText(lines);
  Node node(true, old);
  const int status = testing_support::RunAs(kNobody, kNoGroup, {}, [&] {
    if (chdir(node.door.c_str()) != 0) return 90;
    testing_support::TestDoor t;
    t.Start();
    t.s().DropFilePath = node.file;
    t.door.ReadDoorSys();
    if (!testing_support::InjectSyscallFaults({kTruncateFails, kSyncFails})) return 91;
    const bool ended = testing_support::EndsProgram([&] { t.door.RunTrapped([&] { t.door.DoorExit("N"); }); });
    return ended ? 0 : 92;
  });
  ASSERT_EQ(status, 0);
  const std::string log = Read(node.door + "/JAMBIX.ERR");
  const std::vector<std::string> copies = KeptCopies(node.drop);
  ASSERT_FALSE(copies.empty()) << log;
  EXPECT_EQ(Read(copies[0]), old);
  EXPECT_NE(log.find("Jambix: ERROR #  57"), std::string::npos) << log;
  EXPECT_NE(log.find("Jambix: " + node.file + " could not be written whole; its old contents are kept in " +
                     copies[0] + "\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
