// DOOR32.SYS: 11 text lines, each trimmed of blanks as it is read: comm type
// (0 standard input and output, or local with --local; 1 serial; 2 telnet
// socket; which line each names is the platform's choice, and any other
// type there is error 68), comm or socket handle, baud rate,
// BBS software, user record, real name, alias, security level, minutes
// left, emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max graphics), node.
// What the file does not carry takes the values of a DOOR.SYS of a local
// caller: the local display on, the printer, page bell and alarm off, 8 data
// bits, no password, city or phones; the logon is the door's own start, so
// the status line counts the minutes spent in the door. Hosts never read the
// file back: nothing here or in DoorExit writes it.
#include "door/door.h"
#include "door/drop_file_forms.h"
#include "door/number_forms.h"
#include "door/text_case.h"
#include "platform/clock.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

constexpr size_t kLines = 11;

// A descriptor or Windows handle: wider than the 16-bit fields.
int32_t TextToHandle(const std::string& text) {
  const double v = RoundHalfEven(TextToNumber(text));
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) throw platform::RunTimeError{platform::err::kOverflow};
  return static_cast<int32_t>(v);
}

void ConvertLine(DoorState& s, size_t n, const std::string& v) {
  switch (n) {
    case 1:
      // Linux hosts write 0 for a door whose standard input and output are
      // the caller's line: only the sysop's own test (--local) is local.
      s.CommType = TextToInt16(v);
      if (s.CommType == 0 && s.LocalAsked == 1) {
        s.LocalMode = 1;
        s.ComPortText = "COM0:";
      }
      break;
    case 2:
      s.CommHandle = TextToHandle(v);
      // A serial handle that is not an open device is a COM port number.
      if (s.CommType == 1 && s.CommHandle >= 1 && s.CommHandle <= 4) {
        s.ComPort = static_cast<int16_t>(s.CommHandle);
        s.ComPortText = "COM" + Decimal(s.ComPort) + ":";
      }
      break;
    case 3:
      s.BaudText = v;
      s.PortSpeed = v;
      s.ConnectSpeed = s.LocalMode == 1 ? "LOCAL" : v;
      break;
    case 4: break;  // the BBS software: nothing in the door uses it
    case 5: s.UserRecord = TextToCarriedCount(v); break;  // used nowhere: any size
    case 6: s.CallerName = v; break;
    case 7:
      s.CallerAlias = v;
      if (!v.empty()) s.CallerName = v;
      break;
    case 8: s.SecurityLevel = TextToInt16(v); break;
    case 9: s.MinutesAtEntry = TextToInt16(v); break;
    case 10: {
      const bool graphics = TextToInt16(v) >= 1;
      s.GraphicsText = graphics ? "Y" : "N";
      s.AnsiMode = graphics ? -1 : 0;
      break;
    }
    case 11: s.NodeNumber = TextToInt16(v); break;
  }
}

}  // namespace

void Door::ReadDoor32Sys() {
  DoorState& s = state;
  BeginDropFile(ShortFileKind::kDoor32, 12);

  s.DataBits = 8;
  s.LocalDisplay = -1;
  s.PrinterOn = s.PageBell = s.CallerAlarm = 0;
  s.GraphicsText = "N";
  s.LogonMinutes = s.StartMinutes;
  s.LogonTime = platform::HourMinuteText(s.StartMinutes);

  std::vector<std::string> lines = platform::ReadTextLines(s.DropFilePath);
  for (std::string& line : lines) line = Trim(line);
  ConvertDropLines(lines, kLines, [&](size_t n, const std::string& v) { ConvertLine(s, n, v); });
}

}  // namespace door
