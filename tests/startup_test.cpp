// DoorInit from real files (configuration and drop file in a temporary
// directory), the command line's options, DOOR32.SYS, the configuration
// error, the start-up's run-time errors, the ANSI probe (the caller's
// character set found in it, judged by libvterm), and a hang-up signal
// ending the visit through the lost-carrier path. The last part runs the
// built door on a real pty: its command line, a DOOR32.SYS visit, a peer
// flooding the probe and SIGTERM inside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/program_end.h"
#include "game/version.h"
#include "platform/run_time_error.h"
#include "terminal/console.h"
#include "tests/support/caller_screen.h"
#include "tests/support/door_process.h"
#include "tests/support/drop_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_door.h"
#include "tests/support/visit_steps.h"

using namespace testing_support;

namespace {

const std::string E = "\x1b";

enum class Kind { kDoorSys, kDoorSysLocal, kPcboardLocal, kCallInfo };

// Writes the drop file of a kind under the name given, and what it needs beside it.
void WriteDropFile(const TempDir& dir, Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::kDoorSys: dir.Write(name, CrLfText(DoorSysLines())); break;
    case Kind::kDoorSysLocal: dir.Write(name, CrLfText(DoorSysLines(true))); break;
    case Kind::kCallInfo: dir.Write(name, CrLfText(CallInfoLines("3"))); break;
    case Kind::kPcboardLocal: {
      PcboardSysFields f;
      f.connectSpeed = "Local";
      f.comPort = "2";  // a local caller's port is never opened, whatever it says
      f.userRecord = 1;
      dir.Write(name, PcboardSysRecord(f));
      dir.Write("PCBOARD.DAT", PcboardDatText(dir / "USERS"));
      dir.Write("USERS", UserFileBytes({UserRecordFields{}}));
      break;
    }
  }
}

std::string Config(const std::string& dropLine) {
  return CrLfText({dropLine, "  The Hub  ", " John ", "Sysop  "});
}

struct InitCase {
  const char* label;
  Kind kind;
  std::string fileName;       // on disk
  std::string configuredAs;   // line 1 of the configuration, after the directory
  int pcb, doorSys, callInfo;
  int16_t localMode;
  int port;  // 0: the line stays closed
};

class DoorInitFromFiles : public ::testing::TestWithParam<InitCase> {};

TEST_P(DoorInitFromFiles, ReaderModeLineAndFirstScreen) {
  const InitCase& c = GetParam();
  TempDir dir;
  WriteDropFile(dir, c.kind, c.fileName);
  dir.Write("trakka.cfg", Config("  " + dir.path() + "/" + c.configuredAs + " "));
  TestDoor t("  " + (dir / "trakka.cfg") + "  ");
  t.s().ProgramTitle = "Trakka";
  t.s().TimeAdjust = 25;
  t.clock.Set(10, 7, 30, 50);

  t.door.DoorInit();

  const door::DoorState& s = t.s();
  std::string upper = dir.path() + "/" + c.configuredAs;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  EXPECT_EQ(s.DropFilePath, upper);
  EXPECT_EQ(s.BbsName, "The Hub");
  EXPECT_EQ(s.SysopFirstName, "John");
  EXPECT_EQ(s.SysopLastName, "Sysop");
  EXPECT_EQ(s.SysopName, "John Sysop");
  EXPECT_EQ(s.DropPcboard, c.pcb);
  EXPECT_EQ(s.DropDoorSys, c.doorSys);
  EXPECT_EQ(s.DropCallInfo, c.callInfo);
  EXPECT_EQ(s.LocalMode, c.localMode);
  EXPECT_EQ(s.TimeAdjust, 0);
  EXPECT_EQ(s.StartMinutes, 10 * 60 + 7);
  EXPECT_FLOAT_EQ(s.IdleSince, 10 * 3600 + 7 * 60 + 30.5f);
  EXPECT_EQ(s.ClearSeq, E + "[1;37;40m" + E + "[2J");
  EXPECT_EQ(s.KeyRight, std::string("\0\x4d", 2));

  if (c.port != 0) {
    EXPECT_EQ(t.line.opens, 1);
    EXPECT_EQ(t.line.lastPort, c.port);
    EXPECT_EQ(t.line.lastHandshake, 2);
    EXPECT_TRUE(t.door.CarrierEventArmed());
    EXPECT_EQ(t.line.sent, s.ClearSeq) << "the first screen is cleared; nothing else goes out";
  } else {
    EXPECT_EQ(t.line.opens, 0);
    EXPECT_FALSE(t.door.CarrierEventArmed());
    EXPECT_EQ(t.line.sent, "");
  }
  EXPECT_DOUBLE_EQ(t.door.SecondsToTimerTick(t.door.Now()), 30.0);
  // ClearScreen drew the status lines: the caller's name stands on row 24.
  EXPECT_NE(t.Row(24).find(s.CallerName), std::string::npos) << t.Row(24);
  EXPECT_EQ(t.s().CurRow, 1);
  EXPECT_EQ(t.s().CurCol, 1);

  // The sysop keys were enabled: F3 reaches its handler.
  const int16_t printer = s.PrinterOn;
  t.keyboard.PushScan(61);
  t.door.ServeEvents();
  EXPECT_NE(t.s().PrinterOn, printer);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DoorInitFromFiles,
    ::testing::Values(
        // Lower case, glued to another name: only the ending counts.
        InitCase{"DoorSysLowerCase", Kind::kDoorSys, "node2door.sys", "node2door.sys", 0, 1, 0, 0, 2},
        InitCase{"DoorSysCom0", Kind::kDoorSysLocal, "DOOR.SYS", "Door.Sys", 0, 1, 0, 1, 0},
        InitCase{"PcboardLocal", Kind::kPcboardLocal, "PCBOARD.SYS", "pcboard.sys", 1, 0, 0, 1, 0},
        InitCase{"CallInfo", Kind::kCallInfo, "CALLINFO.BBS", "CALLINFO.BBS", 0, 0, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// --- DOOR32.SYS and the command line's options ------------------------------

struct OptionsCase {
  const char* label;
  std::string dropName;            // written in the directory
  std::vector<std::string> lines;  // its lines (CR LF)
  std::string configLine1;         // the configuration's line 1, after the directory
  std::string options;             // before the configuration's path; "@" is the directory
  int16_t localMode;
  int commType;  // the line opened from a DOOR32.SYS handle; -1: by Open; -2: not opened
  int32_t handle;
  int port;
  int16_t node;
  bool utf8;
  std::string statusName;  // on row 24 after the speed
};

std::vector<std::string> Door32With(int commType, int handle, size_t line, const std::string& value) {
  std::vector<std::string> lines = Door32Lines(commType, handle);
  lines[line - 1] = value;
  return lines;
}

class DoorInitOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(DoorInitOptions, ReaderLineNodeAndCharset) {
  const OptionsCase& c = GetParam();
  TempDir dir;
  dir.Write(c.dropName, CrLfText(c.lines));
  dir.Write("trakka.cfg", Config(dir.path() + "/" + c.configLine1));
  std::string options = c.options;
  for (size_t at; (at = options.find('@')) != std::string::npos;) options.replace(at, 1, dir.path());
  TestDoor t(options + " " + (dir / "trakka.cfg"));
  t.s().ProgramTitle = "Trakka";

  t.door.DoorInit();

  const door::DoorState& s = t.s();
  EXPECT_EQ(s.BbsName, "The Hub") << "the rest of the configuration is read as ever";
  EXPECT_EQ(s.LocalMode, c.localMode);
  if (c.commType == -2) {
    EXPECT_EQ(t.line.opens, 0);
  } else {
    EXPECT_EQ(t.line.opens, 1);
    EXPECT_EQ(t.line.lastCommType, c.commType);
    EXPECT_EQ(t.line.lastPort, c.port);
    if (c.commType >= 0) {
      EXPECT_EQ(t.line.lastHandle, c.handle);
    }
    EXPECT_EQ(t.line.lastHandshake, 2);
  }
  EXPECT_EQ(s.NodeNumber, c.node);
  EXPECT_EQ(t.line.utf8, c.utf8);
  EXPECT_NE(t.Row(24).find(c.statusName), std::string::npos) << t.Row(24);
  EXPECT_EQ(t.Row(24).substr(0, 2), std::to_string(c.node) + (c.node < 10 ? " " : ""));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoorInitOptions,
    ::testing::Values(
        OptionsCase{"Door32SocketFromDropFileOption", "door32.sys", Door32Lines(2, 5), "UNUSED.TXT",
                    "-D @/door32.sys", 0, 2, 5, 0, 3, false, "(38400) JD"},
        OptionsCase{"Door32SerialNamedByTheConfiguration", "DOOR32.SYS", Door32Lines(1, 2), "door32.sys",
                    "--charset cp437", 0, 1, 2, 2, 3, false, "(38400) JD"},
        OptionsCase{"Door32LocalAsked", "door32.sys", Door32Lines(0, 0), "door32.sys", "--local", 1, -2, 0, 0, 3,
                    false, "(LOCAL) JD"},
        // Without --local comm type 0 is the caller on standard input and output.
        OptionsCase{"Door32CommTypeZeroOpensTheLine", "door32.sys", Door32Lines(0, 0), "door32.sys", "", 0, 0, 0,
                    0, 3, false, "(38400) JD"},
        OptionsCase{"Door32WithoutAliasShowsTheRealName", "door32.sys", Door32With(2, 5, 7, ""),
                    "door32.sys", "-N 9", 0, 2, 5, 0, 3, false, "(38400) Jane Doe"},
        OptionsCase{"NodeOptionWhereTheFileHasNone", "door32.sys", Door32With(2, 5, 11, "0"), "door32.sys",
                    "-N 9", 0, 2, 5, 0, 9, false, "(38400) JD"},
        OptionsCase{"NodeOptionForCallInfo", "CALLINFO.BBS", CallInfoLines("3"), "CALLINFO.BBS",
                    "--node=12", 0, -1, 0, 1, 12, false, "(9600) JOHN SMITH"},
        OptionsCase{"NodeOfADoorSysKept", "DOOR.SYS", DoorSysLines(), "door.sys", "-N 9", 0, -1, 0, 2, 3,
                    false, "(2400E) JANE DOE"},
        OptionsCase{"Utf8Chosen", "door32.sys", Door32Lines(2, 5), "door32.sys", "--charset utf-8", 0, 2, 5, 0,
                    3, true, "(38400) JD"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DoorInitOptions, AWrongCommandLineEndsWithNothingOpenedOrWritten) {
  TempDir dir;
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines()));
  dir.Write("trakka.cfg", Config(dir / "DOOR.SYS"));
  TestDoor t("--charset latin1 " + (dir / "trakka.cfg"));
  EXPECT_TRUE(EndsProgram([&] { t.door.DoorInit(); }));
  EXPECT_EQ(t.line.opens, 0);
  EXPECT_EQ(t.s().DropDoorSys, 0) << "no reader ran";
  EXPECT_EQ(t.clock.Elapsed(), 0.0);
}

// --- the configuration error ----------------------------------------------

class BellCounter : public terminal::Display {
 public:
  explicit BellCounter(int& bells) : bells_(bells) {}
  void Show(const terminal::Screen&, uint64_t bells) override { bells_ = static_cast<int>(bells); }

 private:
  int& bells_;
};

TEST(ConfigurationError, LocalLinesOnlyThenEndAfterTwoSeconds) {
  TempDir dir;
  dir.Write("CALLINFO.BB", CrLfText(CallInfoLines()));
  dir.Write("trakka.cfg", Config(dir / "CALLINFO.BB"));
  const auto before = dir.Read("CALLINFO.BB");

  int bells = 0;
  FakeClock clock;
  FakeLine line;
  FakeKeyboard keyboard{clock};
  FakeWaiter waiter{clock, line, keyboard};
  FakeShell shell;
  FakeRandom random;
  terminal::Console console{std::make_unique<BellCounter>(bells)};
  door::Door d{door::PlatformServices{line, line, console, keyboard, clock, waiter, shell, random,
                                      dir / "trakka.cfg"}};

  EXPECT_TRUE(EndsProgram([&] { d.DoorInit(); }));

  EXPECT_EQ(bells, 1);
  auto row = [&](int r) {
    std::string text;
    for (int col = 1; col <= 80; ++col) text += static_cast<char>(console.screen().Read(r, col).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "Configuration error!");
  EXPECT_EQ(row(3), "Must specify path to PCBOARD.SYS, DOOR.SYS or CALLINFO.BBS");
  EXPECT_EQ(line.opens, 0);
  EXPECT_EQ(line.sent, "");
  EXPECT_GE(clock.Elapsed(), 2.0);
  EXPECT_LT(clock.Elapsed(), 3.0);
  EXPECT_EQ(dir.Read("CALLINFO.BB"), before);
  EXPECT_FALSE(dir.Exists("JAMBIX.ERR"));
}

// --- run-time errors for the trap -----------------------------------------

struct ErrorCase {
  const char* label;
  std::string commandLine;  // "@" stands for the temporary directory
  std::string configText;   // written as trakka.cfg when not empty
  int number;
};

class StartupErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(StartupErrors, ThrownForTheTrap) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  if (!c.configText.empty()) dir.Write("trakka.cfg", c.configText);
  std::string commandLine = c.commandLine;
  if (size_t at = commandLine.find('@'); at != std::string::npos) commandLine.replace(at, 1, dir.path());
  TestDoor t(commandLine);
  try {
    t.door.DoorInit();
    ADD_FAILURE() << "DoorInit returned";
  } catch (const platform::RunTimeError& e) {
    EXPECT_EQ(e.number, c.number);
  }
  EXPECT_EQ(t.line.opens, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupErrors,
    ::testing::Values(ErrorCase{"NoArgument", "", "", 64}, ErrorCase{"OnlyBlanks", "   ", "", 64},
                      ErrorCase{"MissingFile", "@/none.cfg", "", 53},
                      ErrorCase{"ThreeLines", "@/trakka.cfg", "DOOR.SYS\r\nHub\r\nJohn\r\n", 62}),
    [](const auto& info) { return std::string(info.param.label); });

// --- DetectAnsi -----------------------------------------------------------

struct ProbeCase {
  const char* label;
  std::string reply;  // what the terminal answers to ESC[6n; empty: silence
  int16_t ansiBefore;
  int16_t ansiAfter;
  bool atOnce;  // the reply completes the answer: no wait for the two seconds
};

class DetectAnsiProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DetectAnsiProbe, QueryWaitAndReply) {
  const ProbeCase& c = GetParam();
  TestDoor t;
  t.Start(c.ansiBefore == -1);
  t.line.Feed("[stale bytes[");  // typed before the probe: discarded first
  t.line.onSend = [&](std::string_view bytes) {
    if (bytes == E + "[6n" && !c.reply.empty()) t.line.Feed(c.reply + "typed");
  };

  t.door.DetectAnsi();

  EXPECT_EQ(t.line.sent, E + "[6n");
  EXPECT_EQ(t.s().AnsiMode, c.ansiAfter);
  if (c.atOnce) {
    EXPECT_EQ(t.clock.Elapsed(), 0.0);
  } else {
    EXPECT_GE(t.clock.Elapsed(), 2.0);
    EXPECT_LT(t.clock.Elapsed(), 3.0);
  }
  EXPECT_EQ(t.line.rx.size(), 0u) << "what came with the answer is dropped";
  EXPECT_FALSE(t.line.utf8) << "cp437 unless the sysop chose otherwise";
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectAnsiProbe,
    ::testing::Values(ProbeCase{"CursorReport", E + "[12;40R", 0, -1, true},
                      ProbeCase{"BracketLaterInReply", "xy[1;1R", 0, -1, true},
                      ProbeCase{"ReportWithoutNumbers", E + "[R", 0, -1, true},
                      ProbeCase{"ReportNeverEnds", E + "[12;40", 0, -1, false},
                      ProbeCase{"ReplyWithoutBracket", "12;40R", 0, 0, false},
                      ProbeCase{"Silent", "", 0, 0, false},
                      ProbeCase{"SilentKeepsDropFileAnsi", "", -1, -1, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DetectAnsiTiming, EndsWhenALateReportIsComplete) {
  TestDoor t;
  t.Start(false);
  t.clock.At(0.25, [&] { t.line.Feed(E + "[5;"); });
  t.clock.At(0.70, [&] { t.line.Feed("1R"); });
  t.door.DetectAnsi();
  EXPECT_EQ(t.s().AnsiMode, -1);
  EXPECT_NEAR(t.clock.Elapsed(), 0.70, 0.011);
}

// A peer that never stops sending: the probe reads no more than a bound and
// start-up goes on at once; what is left is input like any other.
TEST(DetectAnsiTiming, AnEndlessAnswerDoesNotHoldStartUp) {
  for (const std::string& flood : {std::string("x"), std::string("[")}) {
    TestDoor t;
    t.Start(false);
    t.line.onSend = [&](std::string_view) {
      for (int i = 0; i < 100000; ++i) t.line.Feed(flood);
    };
    t.door.DetectAnsi();
    EXPECT_EQ(t.clock.Elapsed(), 0.0) << flood;
    EXPECT_LT(t.line.rx.size(), 100000u) << flood;
    EXPECT_GT(t.line.rx.size() + (flood == "[" ? 100000u : 0u), 90000u) << "not read whole: " << flood;
    EXPECT_EQ(t.s().AnsiMode, flood == "[" ? -1 : 0) << flood;
  }
}

TEST(DetectAnsiTiming, TerminationSignalEndsTheVisitInsideTheProbe) {
  TestDoor t;
  t.Start(false);
  t.clock.At(0.5, [&] { t.waiter.stop = true; });
  EXPECT_TRUE(EndsProgram([&] { t.door.DetectAnsi(); }));
  EXPECT_NEAR(t.clock.Elapsed(), 0.5, 0.011);
}

// --- auto: the caller's character set found inside the probe ---------------

// The caller's terminal, as libvterm judges it:
// - kUtf8: decodes UTF-8;
// - kPcGlyphs: code page 437 with the PC's glyphs below 32 (a PC, SyncTERM);
// - kPcControls: code page 437 that takes every byte below 32 as a control
//   (PuTTY in its code page 437 mode);
// - kTranslatingHost: a host that decodes the door's bytes as code page 437,
//   passes bytes below 32 on as controls and re-encodes the rest as UTF-8,
//   in front of a UTF-8 terminal;
// - kEightBit: shows each byte as a character, below 32 controls;
// - kSilent: answers nothing.
enum class Term { kUtf8, kPcGlyphs, kPcControls, kTranslatingHost, kEightBit, kSilent };

// The caller's terminal for a test: feeds what the door sent and returns the
// terminal's answer (nothing for a silent one).
class CallerTerminal {
 public:
  explicit CallerTerminal(Term term) : term_(term) {
    switch (term) {
      case Term::kUtf8:
      case Term::kSilent: screen.SetCharset(CallerCharset::kUtf8); break;
      case Term::kTranslatingHost: screen.SetCharset(CallerCharset::kBehindTranslatingHost); break;
      case Term::kPcGlyphs: screen.SetCharset(CallerCharset::kCp437); break;
      case Term::kPcControls: screen.SetCharset(CallerCharset::kCp437LowControls); break;
      case Term::kEightBit: screen.SetCharset(CallerCharset::kBytes); break;
    }
  }
  std::string Take(std::string_view sent) {
    screen.Feed(sent);
    const std::string answer = screen.TakeAnswer();
    return term_ == Term::kSilent ? "" : answer;
  }
  CallerScreen screen;

 private:
  Term term_;
};

struct CharsetCase {
  const char* label;
  Term term;
  int16_t choice;  // CharsetChoice
  bool utf8;       // the line's character set after the probe
  bool standIns;   // the PC glyphs below 32 as stand-ins
  int16_t ansi;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.label; }

class CharsetProbe : public ::testing::TestWithParam<CharsetCase> {};

// The door's bytes go through libvterm as the caller's terminal; its answers
// come back on the line. After the probe the screen the welcome is drawn on
// is blank, the cursor home.
TEST_P(CharsetProbe, FoundByTheCallersTerminal) {
  const CharsetCase& c = GetParam();
  TestDoor t;
  t.Start(false);
  t.s().CharsetChoice = c.choice;
  CallerTerminal caller(c.term);
  t.line.onSend = [&](std::string_view bytes) { t.line.Feed(caller.Take(bytes)); };
  t.door.ClearScreen();

  t.door.DetectAnsi();

  EXPECT_EQ(t.line.utf8, c.utf8);
  EXPECT_EQ(t.line.standIns, c.standIns);
  EXPECT_EQ(t.s().AnsiMode, c.ansi);
  if (c.term == Term::kSilent) {
    EXPECT_GE(t.clock.Elapsed(), 2.0);
    EXPECT_LT(t.clock.Elapsed(), 3.0);
  } else {
    EXPECT_EQ(t.clock.Elapsed(), 0.0) << "every report came at once";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(caller.screen.Row(row), "") << "row " << row;
    EXPECT_EQ(caller.screen.CursorRow(), 1);
    EXPECT_EQ(caller.screen.CursorCol(), 1);
  }
  EXPECT_EQ(t.line.rx.size(), 0u);
  if (c.choice != 2) {
    EXPECT_EQ(t.line.sent.find("[6n"), t.line.sent.rfind("[6n")) << "only the ANSI query";
    EXPECT_EQ(t.line.sent.find('\x15'), std::string::npos) << "no glyph test";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CharsetProbe,
    ::testing::Values(CharsetCase{"AutoOnUtf8Terminal", Term::kUtf8, 2, true, false, -1},
                      CharsetCase{"AutoOnPcWithGlyphs", Term::kPcGlyphs, 2, false, false, -1},
                      CharsetCase{"AutoOnPcWithoutGlyphs", Term::kPcControls, 2, false, true, -1},
                      CharsetCase{"AutoBehindTranslatingHost", Term::kTranslatingHost, 2, false, true, -1},
                      CharsetCase{"AutoOnEightBitTerminal", Term::kEightBit, 2, false, true, -1},
                      CharsetCase{"AutoOnSilentTerminal", Term::kSilent, 2, false, false, 0},
                      CharsetCase{"Cp437OnUtf8Terminal", Term::kUtf8, 0, false, false, -1},
                      CharsetCase{"Cp437OnPcWithoutGlyphs", Term::kPcControls, 0, false, false, -1}),
    [](const auto& info) { return std::string(info.param.label); });

// Reports that stop short: the character set is decided from those that
// came, the glyphs only from a third; the probe waits its two seconds.
TEST(DetectAnsiCharset, PartialAnswersDecideOnlyWhatTheyTell) {
  struct Partial {
    std::vector<std::string> reports;
    bool utf8, standIns;
  };
  for (const Partial& p : {Partial{{"[1;1R"}, false, false},
                           Partial{{"[1;1R", "[1;2R"}, true, false},
                           Partial{{"[1;1R", "[1;3R"}, false, false},
                           Partial{{"[1;1R", "[1;3R", "[1;1R"}, false, true},
                           Partial{{"[1;1R", "[1;3R", "[1;R"}, false, true},
                           Partial{{"[1;1R", "[1;3R", "[1;2R"}, false, false},
                           Partial{{"[1;1R", "[1;3R", "[1;4R"}, false, true}}) {
    TestDoor t;
    t.Start(false);
    t.s().CharsetChoice = 2;
    bool answered = false;
    t.line.onSend = [&](std::string_view) {
      if (answered) return;
      answered = true;
      for (const std::string& r : p.reports) t.line.Feed(E + r);
    };
    t.door.DetectAnsi();
    const std::string label = ::testing::PrintToString(p.reports);
    EXPECT_EQ(t.line.utf8, p.utf8) << label;
    EXPECT_EQ(t.line.standIns, p.standIns) << label;
    EXPECT_EQ(t.clock.Elapsed() >= 2.0, p.reports.size() < 3) << label;
  }
}

TEST(DetectAnsiLocal, SendsNothingAndWaitsNoTime) {
  TestDoor t;
  t.Start(false, /*local=*/true);
  t.line.Open(1, 8, 0, 0, 2);  // even an open line stays untouched
  t.line.Feed("[");
  t.door.DetectAnsi();
  EXPECT_EQ(t.line.sent, "");
  EXPECT_EQ(t.clock.Elapsed(), 0.0);
  EXPECT_EQ(t.s().AnsiMode, 0);
  EXPECT_EQ(t.line.rx.size(), 1u);
}

// --- a hang-up signal -----------------------------------------------------

TEST(HangUpSignal, EndsAsALostCarrierWritingTheDropFileOnce) {
  TempDir dir(true);
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines()));
  dir.Write("trakka.cfg", Config(dir / "DOOR.SYS"));
  TestDoor t(dir / "trakka.cfg");
  t.s().ProgramTitle = "Trakka";
  t.door.DoorInit();  // 10:00, 60 minutes at entry, remote on COM2
  t.ClearSent();
  t.clock.At(190, [&] { t.waiter.stop = true; });

  EXPECT_TRUE(EndsProgram([&] { t.door.GetInput(0); }));

  EXPECT_EQ(t.line.sent.find("Thank you"), std::string::npos) << "no goodbye for a caller who is gone";
  const std::string written = dir.Read("DOOR.SYS");
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(written.substr(start, end - start));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[18], "57") << "60 minutes less the three spent";

  // The signal stays set; nothing ends the visit a second time.
  std::remove((dir / "DOOR.SYS").c_str());
  EXPECT_FALSE(EndsProgram([&] { t.door.ServeEvents(); }));
  EXPECT_FALSE(dir.Exists("DOOR.SYS"));
}

TEST(TimeAccount, AVisitEndedBeforeTheFirstTimerTickHandsBackTheCallersTime) {
  // The local display off: no status update runs until the timer's first tick.
  TempDir dir(true);
  std::vector<std::string> lines = DoorSysLines();
  lines[5] = "N";
  dir.Write("DOOR.SYS", CrLfText(lines));
  dir.Write("trakka.cfg", Config(dir / "DOOR.SYS"));
  TestDoor t(dir / "trakka.cfg");
  t.s().ProgramTitle = "Trakka";
  t.door.DoorInit();  // 10:00, 60 minutes at entry
  ASSERT_EQ(t.s().LocalDisplay, 0);
  t.clock.Advance(5);
  EXPECT_TRUE(EndsProgram([&] { t.door.DoorExit("Y"); }));
  std::vector<std::string> back;
  const std::string written = dir.Read("DOOR.SYS");
  for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
    back.push_back(written.substr(start, end - start));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[18], "60") << "not 0: the account was made at start-up";
}

// --- the built door on a real pty -----------------------------------------

size_t CrLfLines(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
  return n;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    out += "\\nexit " + std::to_string(WEXITSTATUS(pclose(p)));
  }
  return out;
}

TEST(ProgramCommandLine, HelpAndVersionOnStandardOutput) {
  const std::string help = Output(std::string(TRAKKA_BINARY) + " --help 2>&1");
  for (const char* option : {"--dropfile PATH", "-D", "-N, --node N", "--charset SET", "cp437", "utf-8", "auto",
                             "--help", "--version", "CONFIG"})
    EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
  EXPECT_NE(help.find("\\nexit 0"), std::string::npos) << help;
  const std::string version = Output(std::string(TRAKKA_BINARY) + " --version 2>&1");
  EXPECT_EQ(version.rfind(std::string("trakka (Trakka) ") + game::kVersion + "\n", 0), 0u) << version;
  EXPECT_NE(version.find("\\nexit 0"), std::string::npos) << version;
}

struct WrongLine {
  const char* label;
  std::vector<std::string> args;
  std::string message;
};

class ProgramWrongCommandLine : public ::testing::TestWithParam<WrongLine> {};

// A message on standard error, exit status 2, and nothing else: not a byte
// to the caller, the line's settings and every file as they were.
TEST_P(ProgramWrongCommandLine, MessageOnStandardErrorAndNothingTouched) {
  TempDir node, logs;
  DoorProcess door;
  ASSERT_TRUE(door.Ready());
  node.Write("trakka.cfg", Config("DOOR.SYS"));
  node.Write("DOOR.SYS", CrLfText(DoorSysLines()));
  termios before{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &before), 0);
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), GetParam().args, logs / "stderr"));
  EXPECT_EQ(door.WaitExit(5), 2);
  EXPECT_EQ(logs.Read("stderr"), "trakka: " + GetParam().message + "\nTry 'trakka --help' for the options.\n");
  EXPECT_EQ(door.Received(), "");
  EXPECT_EQ(node.Read("DOOR.SYS"), CrLfText(DoorSysLines()));
  EXPECT_FALSE(node.Exists("JAMBIX.ERR"));
  termios after{};
  ASSERT_EQ(tcgetattr(door.SlaveFd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// A host that runs the door on a pty hands it that pty as standard error
// too: the message is the sysop's, so it goes to JAMBIX.ERR in the door's
// folder, and the caller still gets not a byte.
TEST_P(ProgramWrongCommandLine, OnTheCallersPtyTheMessageGoesToTheLog) {
  TempDir node;
  DoorProcess door;
  ASSERT_TRUE(door.Ready());
  node.Write("trakka.cfg", Config("DOOR.SYS"));
  node.Write("DOOR.SYS", CrLfText(DoorSysLines()));
  door.onStdio = true;
  door.stderrOnLine = true;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), GetParam().args));
  EXPECT_EQ(door.WaitExit(5), 2);
  door.Drain(0.1);
  EXPECT_EQ(door.Received(), "");
  EXPECT_EQ(node.Read("DOOR.SYS"), CrLfText(DoorSysLines()));
  ASSERT_TRUE(node.Exists("JAMBIX.ERR"));
  const std::string log = node.Read("JAMBIX.ERR");
  const std::string head = "trakka: " + GetParam().message + " ON ";
  EXPECT_EQ(log.rfind(head, 0), 0u) << log;
  EXPECT_EQ(CrLfLines(log), 1u) << log;
  EXPECT_EQ(log.size(), head.size() + std::string("12-24-2026 AT 22:00:00\r\n").size()) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramWrongCommandLine,
    ::testing::Values(WrongLine{"UnknownOption", {"-x", "trakka.cfg"}, "unknown option '-x'"},
                      WrongLine{"BadCharset", {"--charset", "latin1", "trakka.cfg"},
                                "character set 'latin1' is not one of cp437, utf-8, auto"},
                      WrongLine{"NoConfiguration", {"-D", "DOOR.SYS"}, "no configuration file given"},
                      WrongLine{"TwoConfigurations", {"--charset", "auto", "trakka.cfg", "utf-8"},
                                "only one configuration file, but 'utf-8' follows 'trakka.cfg'"},
                      // What the sysop's terminal would obey is shown, not sent.
                      WrongLine{"UnknownOptionWithATitleWrite", {"-\x1b]2;owned\x07", "trakka.cfg"},
                                "unknown option '-^[]2;owned^G'"},
                      WrongLine{"CharsetWithAC1Control", {"--charset=\xC2\x9B" "2J", "trakka.cfg"},
                                "character set '\\xC2\\x9B2J' is not one of cp437, utf-8, auto"}),
    [](const auto& info) { return std::string(info.param.label); });

class ProgramStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(door.Ready()) << "no pty";
    node.Write("trakka.cfg", Config("DOOR.SYS"));
    node.Write("DOOR.SYS", CrLfText(DoorSysLines()));
  }
  std::string ErrorOutput() const { return logs.Read("stderr"); }
  void ExpectDoorSysWrittenBack() {
    const std::string text = node.Read("DOOR.SYS");
    EXPECT_EQ(CrLfLines(text), 52u) << text;
    EXPECT_FALSE(node.Exists("JAMBIX.ERR"));
  }
  TempDir node, logs;
  DoorProcess door;
};

struct Door32Visit {
  const char* label;
  int commType, handle;
  bool onStdio;
};

class ProgramDoor32 : public ProgramStartUp, public ::testing::WithParamInterface<Door32Visit> {};

// One configuration file for every node: the drop file and node come from
// the options, the line from DOOR32.SYS (a serial handle that is COM1, the
// pty through the port map; or a socket handle that is not open, which
// hosts running doors on stdio write), and DOOR32.SYS is as the host wrote
// it after the visit.
TEST_P(ProgramDoor32, AVisitFromTheOptions) {
  std::vector<std::string> lines = Door32Lines(GetParam().commType, GetParam().handle);
  lines[10] = "0";
  const std::string door32 = CrLfText(lines);
  node.Write("door32.sys", door32);
  struct stat before {};
  ASSERT_EQ(stat((node / "door32.sys").c_str(), &before), 0);
  door.onStdio = GetParam().onStdio;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(),
                         {"-D", node / "door32.sys", "--node", "4", "--charset", "cp437", "trakka.cfg"},
                         logs / "stderr"));
  ASSERT_TRUE(door.WaitForText("to Continue")) << ErrorOutput();
  EXPECT_TRUE(door.screen.Shows("Welcome to the Trakka Game!"));
  EXPECT_TRUE(door.screen.Shows("Sysop: John Sysop"));
  ASSERT_TRUE(testing_support::ToMainMenu(door)) << ErrorOutput();
  ASSERT_TRUE(testing_support::QuitWithoutTopTen(door)) << ErrorOutput();
  EXPECT_EQ(door.WaitExit(10), 0) << ErrorOutput();
  EXPECT_TRUE(door.screen.Shows("reloads.")) << "the goodbye";
  EXPECT_EQ(ErrorOutput(), "");
  struct stat after {};
  ASSERT_EQ(stat((node / "door32.sys").c_str(), &after), 0);
  EXPECT_EQ(node.Read("door32.sys"), door32);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(node.Read("DOOR.SYS"), CrLfText(DoorSysLines())) << "the configuration's drop file is not used";
  EXPECT_NE(node.Read("Trakka.BUL").find(",JD"), std::string::npos) << "the alias is the caller's name";
  EXPECT_FALSE(node.Exists("JAMBIX.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Lines, ProgramDoor32,
                         ::testing::Values(Door32Visit{"SerialHandleAsCom1", 1, 1, false},
                                           Door32Visit{"SocketHandleNotOpenIsStdio", 2, 99, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A peer that answers the probe with bytes without end (none a '['): the
// probe stops reading at its bound, the door goes on at once (here to the
// no-ANSI goodbye, the drop file saying NG) instead of reading for ever.
TEST_F(ProgramStartUp, AnEndlessAnswerDoesNotHoldStartUp) {
  std::vector<std::string> lines = DoorSysLines();
  lines[0] = "COM1:";
  lines[19] = "NG";
  node.Write("DOOR.SYS", CrLfText(lines));
  door.answerCursorQuery = false;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  ASSERT_TRUE(door.WaitUntil([&] { return door.Probes() == 1; }));
  EXPECT_TRUE(door.FloodUntil(std::string(512, 'x'), [&] { return door.Ended(); }, 10)) << ErrorOutput();
  EXPECT_LT(door.RunSeconds(), 1.5) << "the flood ends the probe, not its two seconds";
  EXPECT_TRUE(door.screen.Shows("Must have ansi.sys loaded!"));
  EXPECT_EQ(door.WaitExit(1), 0);
  ExpectDoorSysWrittenBack();
}

// SIGTERM while the probe waits for an answer that never comes: the visit
// ends at once as a lost carrier does, the drop file written back.
TEST_F(ProgramStartUp, TerminationInsideTheProbe) {
  std::vector<std::string> lines = DoorSysLines();
  lines[0] = "COM1:";
  node.Write("DOOR.SYS", CrLfText(lines));
  door.answerCursorQuery = false;
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), "trakka.cfg", logs / "stderr"));
  ASSERT_TRUE(door.WaitUntil([&] { return door.Probes() == 1; }));
  door.Drain(0.2);
  ASSERT_EQ(kill(door.Pid(), SIGTERM), 0);
  EXPECT_EQ(door.WaitExit(5), 0) << ErrorOutput();
  EXPECT_LT(door.RunSeconds(), 1.5) << "not after the probe's two seconds";
  EXPECT_FALSE(door.screen.Shows("Welcome")) << "no welcome after the signal";
  ExpectDoorSysWrittenBack();
}

struct AutoVisit {
  const char* label;
  Term term;
  bool utf8;  // what the door then sends
};

class ProgramAutoCharset : public ProgramStartUp, public ::testing::WithParamInterface<AutoVisit> {};

// --charset auto with libvterm as the caller's terminal, answering for
// itself: a UTF-8 terminal gets the welcome box in UTF-8, one that shows
// bytes (or does not answer) gets code page 437; the first row, where the
// probe's letter stood, is blank under the welcome.
TEST_P(ProgramAutoCharset, TheWelcomeInTheCallersCharacterSet) {
  const AutoVisit& c = GetParam();
  std::vector<std::string> lines = DoorSysLines();
  lines[0] = "COM1:";
  node.Write("DOOR.SYS", CrLfText(lines));
  if (c.term == Term::kSilent) {
    door.answerCursorQuery = false;
  } else {
    door.terminalAnswers = true;
    door.screen.SetUtf8(c.term == Term::kUtf8);
  }
  ASSERT_TRUE(door.Start(TRAKKA_BINARY, node.path(), {"--charset", "auto", "trakka.cfg"}, logs / "stderr"));
  ASSERT_TRUE(door.WaitUntil([&] { return door.Received().find("to Continue") != std::string::npos; }))
      << ErrorOutput();
  door.Drain(0.1);
  const std::string& sent = door.Received();
  EXPECT_EQ(sent.find("\xE2\x95") != std::string::npos, c.utf8) << "box lines as UTF-8";
  if (c.term == Term::kUtf8) {
    EXPECT_TRUE(door.screen.Shows("Welcome to the Trakka Game!"));
    EXPECT_EQ(door.screen.Cell(6, 25).glyph.substr(0, 2), "\xE2\x95") << door.screen.Row(6);
  }
  if (c.term != Term::kSilent) {
    EXPECT_LT(door.RunSeconds(), 1.5) << "both answers came at once";
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(door.screen.Row(row), "") << "row " << row;
  } else {
    EXPECT_GE(door.RunSeconds(), 1.9);
  }
  door.HangUp();
  EXPECT_EQ(door.WaitExit(5), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProgramAutoCharset,
                         ::testing::Values(AutoVisit{"Utf8Terminal", Term::kUtf8, true},
                                           AutoVisit{"EightBitTerminal", Term::kEightBit, false},
                                           AutoVisit{"SilentTerminal", Term::kSilent, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
