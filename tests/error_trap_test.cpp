// The error trap: the report on both screens, the JAMBIX.ERR lines, the
// passed-over error 5, and one ending when the ending itself fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/program_end.h"
#include "platform/run_time_error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"

using namespace testing_support;

namespace {

struct TrapDoor {
  TempDir dir{true};
  TestDoor t;
  TrapDoor() {
    t.Start();
    t.s().ProgramTitle = "Trakka";
    t.s().BbsName = "The Hub";
    t.s().DropDoorSys = 1;
    t.s().DropFilePath = dir / "DOOR.SYS";
    t.clock.SetDate(1990, 12, 21);
    t.clock.Set(16, 8, 0);
  }
  bool Run(const std::function<void()>& body) {
    return EndsProgram([&] { t.door.RunTrapped(body); });
  }
  std::string Log() { return dir.Exists("JAMBIX.ERR") ? dir.Read("JAMBIX.ERR") : ""; }
};

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

const char kRed[] = "\x1b[1;31;40m";

TEST(ErrorReport, FileNotFoundOnBothScreensAndInTheLog) {
  TrapDoor d;
  ASSERT_TRUE(d.Run([] { throw platform::RunTimeError{53}; }));
  const std::string& sent = d.t.line.sent;
  EXPECT_NE(sent.find(std::string(kRed) + "File not found\a\r\n"), std::string::npos);
  EXPECT_NE(sent.find(std::string(kRed) + "A fatal ERROR has occurred. DOOR program terminated.\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(std::string(kRed) + "Error #  53 in Line # 0 in program Jambix\r\n"),
            std::string::npos);
  EXPECT_LT(sent.find("File not found"), sent.find("Thank you for using ")) << "report, then goodbye";
  // Local screen: message, empty line, the two report lines.
  EXPECT_EQ(d.t.Text(1, 1, 14), "File not found");
  EXPECT_EQ(d.t.Text(3, 1, 52), "A fatal ERROR has occurred. DOOR program terminated.");
  EXPECT_EQ(d.t.Text(4, 1, 41), "Error #  53 in Line # 0 in program Jambix");
  EXPECT_EQ(d.t.Attr(4, 1), terminal::MakeAttr(12, 0));
  EXPECT_EQ(d.Log(),
            "Jambix: ERROR #  53  in Line 0  ON 12-21-1990 AT 16:08:00\r\n"
            "Jambix: ERROR #  53  ON 12-21-1990 AT 16:08:00\r\n");
  EXPECT_TRUE(d.dir.Exists("DOOR.SYS")) << "the drop file is still written back";
  EXPECT_EQ(d.t.line.closes, 1);
}

TEST(ErrorReport, MessagesByNumber) {
  const struct {
    int number;
    const char* message;
  } cases[] = {{61, "Undefined error"}, {62, "Input Past End"}, {6, "Overflow"}, {70, "Permission denied"}};
  for (const auto& c : cases) {
    TrapDoor d;
    ASSERT_TRUE(d.Run([&] { throw platform::RunTimeError{c.number}; }));
    EXPECT_EQ(d.t.Text(1, 1, static_cast<int>(std::string(c.message).size()) + 1),
              std::string(c.message) + " ")
        << c.number;
  }
}

TEST(PassedOver, ErrorFiveWhereRaisedIsInvisible) {
  TrapDoor d;
  bool continued = false;
  EXPECT_FALSE(d.Run([&] {
    d.t.door.ErrorTrap(platform::err::kIllegalFunctionCall);
    continued = true;
  }));
  EXPECT_TRUE(continued);
  EXPECT_EQ(d.t.line.sent, "");
  EXPECT_EQ(d.Log(), "");
  EXPECT_FALSE(d.t.door.Exiting());
}

TEST(PassedOver, AnErrorFiveThatAbandonedTheBodyEndsTheVisitQuietly) {
  TrapDoor d;
  ASSERT_TRUE(d.Run([] { throw platform::RunTimeError{5}; }));
  EXPECT_EQ(d.t.line.sent.find("Illegal Function Call"), std::string::npos);
  EXPECT_EQ(d.Log(), "") << "nothing logged for a passed-over error";
  EXPECT_TRUE(d.dir.Exists("DOOR.SYS"));
}

TEST(SecondFailure, UnwritableDropFileDuringTheReportEndsOnce) {
  TrapDoor d;
  std::filesystem::create_directory(d.dir / "gone");
  d.t.s().DropFilePath = d.dir / "gone/DOOR.SYS";
  ASSERT_TRUE(d.Run([&] {
    std::filesystem::remove(d.dir / "gone");
    throw platform::RunTimeError{53};
  }));
  EXPECT_EQ(Count(d.t.line.sent, "Thank you for using "), 1u);
  EXPECT_EQ(Count(d.t.line.sent, "A fatal ERROR"), 1u);
  // The trap's line for 53, then DoorExit's naming the failed write-back.
  EXPECT_EQ(d.Log(),
            "Jambix: ERROR #  53  in Line 0  ON 12-21-1990 AT 16:08:00\r\n"
            "Jambix: ERROR #  76  ON 12-21-1990 AT 16:08:00\r\n");
  EXPECT_EQ(d.t.line.closes, 1);
}

TEST(SecondFailure, DoorExitThatCannotWriteIsReportedThenEndsOnce) {
  TrapDoor d;
  d.t.s().DropFilePath = d.dir / "missing/DOOR.SYS";
  ASSERT_TRUE(d.Run([&] { d.t.door.DoorExit("Y"); }));
  EXPECT_EQ(Count(d.t.line.sent, "Path not found"), 1u);
  EXPECT_EQ(Count(d.t.line.sent, "Thank you for using "), 2u) << "the game's goodbye and the trap's";
  EXPECT_EQ(d.Log(),
            "Jambix: ERROR #  76  in Line 0  ON 12-21-1990 AT 16:08:00\r\n"
            "Jambix: ERROR #  76  ON 12-21-1990 AT 16:08:00\r\n");
  EXPECT_EQ(d.t.line.closes, 1);
}

TEST(SecondFailure, UnwritableLogStillHandsTheCallerBack) {
  TrapDoor d;
  std::filesystem::create_directory(d.dir / "JAMBIX.ERR");  // appending to it fails
  ASSERT_TRUE(d.Run([] { throw platform::RunTimeError{62}; }));
  EXPECT_EQ(Count(d.t.line.sent, "Thank you for using "), 1u);
  EXPECT_TRUE(d.dir.Exists("DOOR.SYS"));
  EXPECT_EQ(d.t.line.closes, 1);
}

}  // namespace
