// DoorExit: the goodbye on both screens, the number forms of the write-backs,
// the serial line given back only for a remote caller, one ending.
#include <gtest/gtest.h>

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

}  // namespace
