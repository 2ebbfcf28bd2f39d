// DoorExit: the goodbye on both screens, the number forms of the write-backs,
// the serial line given back only for a remote caller, one ending; and the
// drop file's own rules both ways: its permissions, owner and mode, and what
// is not a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/run_time_error.h"
#include "tests/support/as_user.h"

#include "door/program_end.h"
#include "terminal/screen.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using namespace testing_support;

namespace {

struct ExitDoor {
  TempDir dir{true};
  TestDoor t;
  explicit ExitDoor(bool local = false, const char* dropName = "DOOR.SYS") {
    t.Start(true, local);
    t.s().ProgramTitle = "Trakka";
    t.s().BbsName = "  The Hub ";
    t.s().DropFilePath = dir / dropName;
    std::string n = dropName;
    t.s().DropDoorSys = n == "DOOR.SYS";
    t.s().DropCallInfo = n == "CALLINFO.BBS";
    t.s().DropPcboard = n == "PCBOARD.SYS";
  }
  bool Exit(const std::string& answer) {
    return EndsProgram([&] { t.door.DoorExit(answer); });
  }
  std::vector<std::string> Lines(const char* name) {
    std::vector<std::string> lines;
    std::string text = dir.Read(name);
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
};

TEST(Goodbye, CentringPadsHalvesToEven) {
  const struct {
    std::string title;
    int pad;
  } cases[] = {{"Horse", 28},            // 25 characters measured: 27.5 -> 28
               {"Horses!", 26},          // 26.5 -> 26
               {"Trakka", 27},
               {std::string(70, 'T'), 1}};  // measured text cut to 78
  for (const auto& c : cases) {
    ExitDoor e;
    e.t.s().ProgramTitle = c.title;
    ASSERT_TRUE(e.Exit("Y"));
    const std::string pad(static_cast<size_t>(c.pad), ' ');
    EXPECT_NE(e.t.line.sent.find("\x1b[3;1f\x1b[1;33;40m" + pad + "Thank you for using " + '\0'),
              std::string::npos)
        << c.title;
    EXPECT_EQ(e.t.Text(3, 1, c.pad + 20), pad + "Thank you for using ") << c.title;
    EXPECT_EQ(e.t.Attr(3, c.pad + 1), terminal::MakeAttr(14, 0));
    if (c.pad + 21 <= 80) {
      EXPECT_EQ(e.t.Attr(3, c.pad + 21), terminal::MakeAttr(12, 0));
    }
  }
}

TEST(Goodbye, BbsLineTrimmedAndColoured) {
  ExitDoor e;
  ASSERT_TRUE(e.Exit("y"));
  // "PLEASE WAIT WHILE The Hub RELOADS." is 34 characters: pad 23.
  const std::string row = e.t.Row(5);
  EXPECT_EQ(row.substr(0, 23 + 35), std::string(23, ' ') + "Please wait while The Hub reloads. ");
  EXPECT_EQ(e.t.Attr(5, 24), terminal::MakeAttr(11, 0));
  EXPECT_EQ(e.t.Attr(5, 42), terminal::MakeAttr(13, 0));
  EXPECT_EQ(e.t.Attr(5, 50), terminal::MakeAttr(11, 0));
  EXPECT_EQ(e.t.s().CurRow, 8) << "two lines, one line, the BBS line, two lines";
}

TEST(Goodbye, AnswerOtherThanYShowsNothingButStillWritesBack) {
  ExitDoor e;
  ASSERT_TRUE(e.Exit("N"));
  EXPECT_EQ(e.t.line.sent, "");
  EXPECT_EQ(e.t.Row(3), std::string(80, ' '));
  EXPECT_EQ(e.Lines("DOOR.SYS").size(), 52u);
}

TEST(SerialLine, GivenBackOnlyForARemoteCaller) {
  ExitDoor remote;
  ASSERT_TRUE(remote.Exit("Y"));
  EXPECT_EQ(remote.t.line.closes, 1);
  EXPECT_FALSE(remote.t.line.open);
  EXPECT_TRUE(remote.t.door.Exiting());

  ExitDoor local(true);
  ASSERT_TRUE(local.Exit("Y"));
  EXPECT_EQ(local.t.line.closes, 0);
  EXPECT_EQ(local.t.line.sent, "");
}

TEST(SerialLine, CarrierLostDuringTheGoodbyeOnlyStopsTheSending) {
  ExitDoor e;
  std::string first;
  e.t.line.onSend = [&](std::string_view bytes) {
    first = bytes;
    e.t.line.carrierLost = true;
  };
  ASSERT_TRUE(e.Exit("Y"));
  EXPECT_EQ(e.t.line.sent, first) << "nothing after the piece that lost the carrier";
  EXPECT_EQ(e.Lines("DOOR.SYS").size(), 52u);
  EXPECT_EQ(e.t.line.closes, 1);
}

TEST(WriteBack, DoorSysNumberAndFlagForms) {
  ExitDoor e;
  door::DoorState& s = e.t.s();
  s.DailyK = 0.5;
  s.MaxDailyK = 2048;
  s.TotalKUp = -1.25;
  s.TotalKDown = 1.0 / 3;
  s.GraphicsText = "N";
  s.ErrorCorrected = 1;
  s.RecordLocking = 0;
  s.LocalDisplay = -1;
  s.PrinterOn = 0;
  s.TimesOn = -3;
  s.MinutesLeft = 0;
  s.CallerPassword = "SECRET42";
  ASSERT_TRUE(e.Exit("Y"));
  std::vector<std::string> lines = e.Lines("DOOR.SYS");
  ASSERT_EQ(lines.size(), 52u);
  const struct {
    int line;
    const char* want;
  } cases[] = {{30, ".5"}, {31, "2048"}, {48, "-1.25"}, {49, ".3333333333333333"}, {20, "NG"},
               {38, "Y"}, {40, "N"}, {6, "Y"}, {7, "N"}, {16, "-3"}, {19, "0"}, {14, "SECRET42"}};
  for (const auto& c : cases) EXPECT_EQ(lines[static_cast<size_t>(c.line - 1)], c.want) << c.line;
  EXPECT_EQ(e.t.line.sent.find("SECRET42"), std::string::npos) << "the password goes to the drop file only";
}

TEST(WriteBack, CallInfoNumberForms) {
  ExitDoor e(false, "CALLINFO.BBS");
  door::DoorState& s = e.t.s();
  s.ConnectSpeed = "9600";
  s.TimesOn = 12;
  s.Uploads = 12;
  s.FilesToday = -3;
  s.MaxDailyK = 0.5;
  s.DailyK = -1.25;
  s.MinutesLeft = 7;
  s.LocalMode = 0;
  ASSERT_TRUE(e.Exit("N"));
  std::vector<std::string> lines = e.Lines("CALLINFO.BBS");
  ASSERT_EQ(lines.size(), 30u);
  const struct {
    int line;
    const char* want;
  } cases[] = {{2, "3"}, {22, " 12"}, {25, "12"}, {13, "-3"}, {14, " .5"}, {15, "-1.25"}, {5, "7"},
               {10, "10:00"}, {28, "REMOTE"}};
  for (const auto& c : cases) EXPECT_EQ(lines[static_cast<size_t>(c.line - 1)], c.want) << c.line;
}

TEST(WriteBack, CallInfoSpeedCodeOfALocalCaller) {
  const struct {
    const char* portSpeed;
    const char* code;
  } cases[] = {{"2400", "0"}, {"300", "1"}, {"1200", "2"}, {"19200", "3"}, {"", "3"}, {"9600", "3"}};
  for (const auto& c : cases) {
    ExitDoor e(true, "CALLINFO.BBS");
    e.t.s().ConnectSpeed = "LOCAL";
    e.t.s().PortSpeed = c.portSpeed;
    ASSERT_TRUE(e.Exit("N"));
    std::vector<std::string> lines = e.Lines("CALLINFO.BBS");
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[1], c.code) << c.portSpeed;
    EXPECT_EQ(lines[27], "LOCAL");
  }
}

TEST(WriteBack, NothingWhenNoDropFileWasEverRead) {
  ExitDoor e;
  e.t.s().DropDoorSys = 0;
  ASSERT_TRUE(e.Exit("Y"));
  EXPECT_FALSE(e.dir.Exists("DOOR.SYS"));
  EXPECT_FALSE(e.dir.Exists("JAMBIX.ERR"));
}

struct DropKind {
  const char* name;
  std::string bytes;  // as the BBS wrote it
};

std::vector<DropKind> DropKinds() {
  return {{"DOOR.SYS", CrLfText(DoorSysLines())},
          {"CALLINFO.BBS", CrLfText(CallInfoLines())},
          {"PCBOARD.SYS", PcboardSysRecord()}};
}

// The write-back of the drop file at path, as the door's user would run it:
// 0, or the run-time error it raised.
int WriteBack(const std::string& path, const DropKind& kind) {
  TestDoor t;
  t.Start(true, false);
  t.s().ProgramTitle = "Trakka";
  t.s().DropFilePath = path;
  const std::string n = kind.name;
  t.s().DropDoorSys = n == "DOOR.SYS";
  t.s().DropCallInfo = n == "CALLINFO.BBS";
  t.s().DropPcboard = n == "PCBOARD.SYS";
  t.s().PcbRecord = kind.bytes;
  t.s().MinutesLeft = 7;  // differs from every fixture, so a write shows
  try {
    return EndsProgram([&] { t.door.DoorExit("N"); }) ? 0 : 99;
  } catch (const platform::RunTimeError& e) {
    return e.number;
  }
}

// As an unprivileged door: a drop file it may not write is 70 for every kind,
// left as it was; one it may write in a folder it may not is written in
// place; another user's file it may write keeps owner, group and mode.
TEST(DropFileAccess, PermissionsOfEveryKindAsAnotherUser) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to run the door as another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  mkdir((dir / "open").c_str(), 0777);
  chmod((dir / "open").c_str(), 0777);
  mkdir((dir / "closed").c_str(), 0755);  // root's: the door may not make a file here
  const struct {
    const char* folder;
    uid_t owner;
    gid_t group;
    mode_t mode;
    int error;
  } cases[] = {
      {"open", kNobody, kNoGroup, 0444, 70},  // read-only to its own owner
      {"closed", kNobody, kNoGroup, 0644, 0},
      {"open", 1234, 100, 0664, 0},           // the BBS's, writable through its group
  };
  for (const auto& c : cases) {
    for (const DropKind& k : DropKinds()) {
      const std::string name = std::string(c.folder) + "/" + std::to_string(c.mode) + k.name;
      const std::string path = dir / name;
      dir.Write(name, k.bytes);
      chown(path.c_str(), c.owner, c.group);
      chmod(path.c_str(), c.mode);
      struct stat before {};
      stat(path.c_str(), &before);
      EXPECT_EQ(RunAs(kNobody, kNoGroup, {100}, [&] { return WriteBack(path, k); }), c.error) << name;
      struct stat after {};
      stat(path.c_str(), &after);
      EXPECT_EQ(after.st_uid, c.owner) << name;
      EXPECT_EQ(after.st_gid, c.group) << name;
      EXPECT_EQ(after.st_mode & 07777, c.mode) << name;
      const std::string now = dir.Read(name);
      if (c.error != 0) {
        EXPECT_EQ(now, k.bytes) << name << ": left as it was";
      } else {
        EXPECT_NE(now, k.bytes) << name << ": not written back";
        EXPECT_EQ(after.st_ino, before.st_ino) << name << ": written in place";
      }
    }
  }
}

// A drop file that is no regular file is 75 both ways, at once and left
// alone: a FIFO or device named as the drop file, a PCBOARD.DAT that is a
// FIFO or a link to /dev/zero (which would block, or grow without bound).
TEST(DropFileAccess, WhatIsNotARegularFileIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "FIFO.SYS").c_str(), 0666), 0);
  for (const DropKind& k : DropKinds()) {
    EXPECT_EQ(InChild([&] { return WriteBack(dir / "FIFO.SYS", k); }, 3), 75) << k.name;
    struct stat st {};
    lstat((dir / "FIFO.SYS").c_str(), &st);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << k.name;
  }

  mkdir((dir / "fifo").c_str(), 0755);
  mkdir((dir / "zero").c_str(), 0755);
  dir.Write("fifo/PCBOARD.SYS", PcboardSysRecord());
  dir.Write("zero/PCBOARD.SYS", PcboardSysRecord());
  ASSERT_EQ(mkfifo((dir / "fifo/PCBOARD.DAT").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero/PCBOARD.DAT").c_str()), 0);
  for (const char* folder : {"fifo", "zero"}) {
    const int got = InChild(
        [&] {
          TestDoor t;
          t.s().DropFilePath = dir / (std::string(folder) + "/PCBOARD.SYS");
          try {
            t.door.ReadPcboardSys();
          } catch (const platform::RunTimeError& e) {
            return e.number;
          }
          return 0;
        },
        3);
    EXPECT_EQ(got, 75) << folder;
  }
}

}  // namespace
