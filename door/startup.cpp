// Start-up: the fixed strings and start time, the command line, the
// configuration file it names (its line 1 replaced by -D when given), the
// drop-file reader chosen by the path's ending, the sysop keys, the 30-second
// timer and, for a remote caller, the line with its carrier watch; then the
// ANSI probe the game runs next, which in `auto` also finds out whether the
// caller's terminal decodes UTF-8 and whether it shows the PC's glyphs below
// 32. A failing read is a RunTimeError for the
// trap main wraps around the visit; the state keeps whatever was filled
// before it. A wrong command line ends the program before anything is opened.
#include <string>
#include <vector>

#include "door/command_line.h"
#include "door/door.h"
#include "door/program_end.h"
#include "door/text_case.h"
#include "door/time_of_day.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"
#include "terminal/cursor_reports.h"

namespace door {
namespace {

constexpr size_t kConfigurationLines = 4;
constexpr double kProbeSeconds = 2.0;
// An answer longer than this is not a terminal's: the probe stops reading and
// what follows is input like any other.
constexpr size_t kMaxAnswerBytes = 4096;
// The tests of `auto`, sent right after the ANSI query, each a return to
// column 1, one character and a query:
// - U+00E9 as UTF-8 (one cell on a UTF-8 terminal, two on one that shows
//   bytes, also behind a host that decodes the door's bytes as code page 437;
//   neither byte a C1 control);
// - byte 21, the horse (one cell where the PC's glyphs below 32 are drawn,
//   none where the byte is a control or dropped, as behind such a host);
// then blanks over the marks and back to column 1 (six cover either even
// where ESC shows as a glyph).
constexpr char kCharsetTests[] = "\r\xC3\xA9\x1b[6n\r\x15\x1b[6n\r      \r";
constexpr int kOneCellColumn = 2;  // a test's report where its character took one cell

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The four lines of the file the command line names: drop-file path, BBS
// name, sysop's first and last name.
void ReadConfiguration(DoorState& s, const std::string& commandLine) {
  const std::string path = Trim(commandLine);
  // An empty name would otherwise be looked up as the current directory's
  // nothing and reported as a missing file; the name itself is what is wrong.
  if (path.empty()) throw platform::RunTimeError{platform::err::kBadFileNameSyntax};
  const std::vector<std::string> lines = platform::ReadTextLines(path, kConfigurationLines);
  s.DropFilePath = UpperCase(Trim(lines[0]));
  s.BbsName = Trim(lines[1]);
  s.SysopFirstName = Trim(lines[2]);
  s.SysopLastName = Trim(lines[3]);
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
}

// Nothing is set up yet for the caller: the message is the sysop's alone,
// and no drop file is written back and nothing logged.
[[noreturn]] void ConfigurationError(Door& door) {
  door.LocalBell();
  terminal::Screen& scr = door.screen();
  scr.NewLine();
  scr.Write("Configuration error!");
  scr.NewLine();
  scr.Write("Must specify path to PCBOARD.SYS, DOOR.SYS or CALLINFO.BBS");
  scr.NewLine();
  door.DelaySeconds(2);
  throw ProgramEnd{};
}

}  // namespace

void Door::DoorInit() {
  DoorState& s = state;
  // Run-time errors from here on reach the trap that main wraps around the
  // whole visit (RunTrapped); the sysop keys are bound in events.cpp and
  // fire only once enabled below.
  s.TimeAdjust = 0;
  BuildFixedStrings(s);

  const platform::ClockReading start = p_.clock.Now();
  s.StartMinutes = static_cast<int16_t>(start.MinutesSinceMidnight());
  s.IdleSince = static_cast<float>(start.SecondsSinceMidnight());

  const CommandLine cl = start_.haveCommandLine ? start_.commandLine : ParseCommandLineText(p_.commandLine);
  // main reports a wrong command line itself; here nothing is opened or written.
  if (cl.action != CommandLine::Action::kRun) throw ProgramEnd{};
  s.CharsetChoice = cl.charset;
  s.LocalAsked = cl.local ? 1 : 0;
  if (server_.file) {
    ServerInit();
  } else {
    ReadConfiguration(s, cl.configPath);
    if (!cl.dropFile.empty()) s.DropFilePath = UpperCase(Trim(cl.dropFile));
  }

  // Only the ending counts: the path was upper-cased, so door.sys matches too.
  if (server_.file) {
    // The visit is the handshake's: no drop file.
  } else if (EndsWith(s.DropFilePath, "PCBOARD.SYS")) {
    ReadPcboardSys();
  } else if (EndsWith(s.DropFilePath, "DOOR32.SYS")) {
    ReadDoor32Sys();
  } else if (EndsWith(s.DropFilePath, "DOOR.SYS")) {
    ReadDoorSys();
  } else if (EndsWith(s.DropFilePath, "CALLINFO.BBS")) {
    ReadCallInfo();
  } else {
    ConfigurationError(*this);
  }

  // CALLINFO.BBS has no node of its own (its reader says 1).
  if (cl.node != 0 && (s.NodeNumber == 0 || s.DropCallInfo == 1)) s.NodeNumber = cl.node;
  s.LocalMode = s.ConnectSpeed == "LOCAL" ? 1 : 0;
  // The account is made now, not first by a status update that, with the
  // local display off, is 30 s away: a visit ended before it must not hand
  // the BBS back a caller with no minutes left.
  AccountTime(p_.clock.Now());
  EnableAllKeyEvents(true);
  StartTimer();
  if (s.LocalMode != 1) {
    if (server_.file) {
      // Open since the handshake.
    } else if (!cl.connect.empty()) {
      p_.transport.OpenConnect(cl.connect, 0, 2);
    } else if (s.DropDoor32 == 1) {
      p_.transport.OpenHandle(s.CommType, s.CommHandle, s.ComPort, 0, 2);
    } else {
      p_.line.Open(s.ComPort, 8, 0, 0, 2);
    }
    if (s.CharsetChoice == 1) p_.transport.SetUtf8(true);
    ArmCarrierEvent(true);
  }
  ClearScreen();
}

void Door::DetectAnsi() {
  DoorState& s = state;
  if (s.LocalMode == 1) return;
  const bool findCharset = s.CharsetChoice == 2;
  p_.line.FlushInput();
  p_.transport.FilterKeys(false);  // the answer is an escape sequence the filter would drop
  SendToCaller(s.EscChar + "[6n" + (findCharset ? kCharsetTests : ""));
  Present();

  // Until the answer is complete (the report's final R; all three reports
  // when finding the character set), else for the two seconds.
  const int wanted = findCharset ? 3 : 1;
  terminal::CursorReports answer;
  size_t taken = 0;
  const double start = Now();
  for (;;) {
    // A hang-up or termination signal ends the visit as it does anywhere.
    if (p_.waiter.StopRequested()) CarrierLost();
    while (answer.Count() < wanted && taken < kMaxAnswerBytes && p_.line.DataWaiting() != 0) {
      answer.Feed(static_cast<uint8_t>(p_.line.ReadByte()));
      ++taken;
    }
    if (answer.Count() >= wanted || taken >= kMaxAnswerBytes) break;
    const double elapsed = ElapsedSince(Now(), start);
    if (elapsed >= kProbeSeconds) break;
    p_.waiter.WaitForInput(kProbeSeconds - elapsed);
  }
  // Any reply holding "[" is taken for a cursor report; nothing here lowers AnsiMode.
  if (answer.SawBracket()) {
    s.AnsiMode = -1;
    p_.line.FlushInput();
  }
  if (findCharset) {
    const bool utf8 = answer.Count() >= 2 && answer.Column(1) == kOneCellColumn;
    p_.transport.SetUtf8(utf8);
    // UTF-8 has a character for every glyph; unanswered, the bytes stay as they are.
    p_.transport.SetGlyphStandIns(!utf8 && answer.Count() >= 3 && answer.Column(2) != kOneCellColumn);
  }
  p_.transport.FilterKeys(true);
}

}  // namespace door
