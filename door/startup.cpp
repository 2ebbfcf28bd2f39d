// Start-up: the fixed strings and start time, the configuration file named by
// the command line, the drop-file reader chosen by the path's ending, the
// sysop keys, the 30-second timer and, for a remote caller, the line with its
// carrier watch; then the ANSI probe the game runs next. A failing read is a
// RunTimeError for the trap main wraps around the visit; the state keeps
// whatever was filled before it.
#include <string>
#include <vector>

#include "door/door.h"
#include "door/program_end.h"
#include "door/text_case.h"
#include "platform/files.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

constexpr size_t kConfigurationLines = 4;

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
  door.platform().console.Bell();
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

  ReadConfiguration(s, p_.commandLine);

  // Only the ending counts: the path was upper-cased, so door.sys matches too.
  if (EndsWith(s.DropFilePath, "PCBOARD.SYS")) {
    ReadPcboardSys();
  } else if (EndsWith(s.DropFilePath, "DOOR.SYS")) {
    ReadDoorSys();
  } else if (EndsWith(s.DropFilePath, "CALLINFO.BBS")) {
    ReadCallInfo();
  } else {
    ConfigurationError(*this);
  }

  s.LocalMode = s.ConnectSpeed == "LOCAL" ? 1 : 0;
  // The account is made now, not first by a status update that, with the
  // local display off, is 30 s away: a visit ended before it must not hand
  // the BBS back a caller with no minutes left.
  AccountTime(p_.clock.Now());
  EnableAllKeyEvents(true);
  StartTimer();
  if (s.LocalMode != 1) {
    p_.line.Open(s.ComPort, 8, 0, 0, 2);
    ArmCarrierEvent(true);
  }
  ClearScreen();
}

void Door::DetectAnsi() {
  DoorState& s = state;
  if (s.LocalMode == 1) return;
  p_.line.FlushInput();
  SendToCaller(s.EscChar + "[6n");
  DelaySeconds(2);
  // Any reply holding "[" is taken for a cursor report; nothing here lowers AnsiMode.
  while (p_.line.DataWaiting() != 0) {
    if (p_.line.ReadByte() == '[') {
      s.AnsiMode = -1;
      p_.line.FlushInput();
      break;
    }
  }
}

}  // namespace door
