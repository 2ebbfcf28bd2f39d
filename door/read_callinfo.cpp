// CALLINFO.BBS: 30 text lines taken exactly as read (never trimmed), each
// converted as soon as it is read.
#include "door/door.h"
#include "door/drop_file_forms.h"
#include "door/number_forms.h"
#include "door/text_case.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"

namespace door {

namespace {

void ConvertLine(DoorState& s, size_t n, const std::string& v) {
  switch (n) {
    case 1: s.CallerName = v; break;
    case 2: s.ConnectSpeed = CallInfoSpeedFromCode(v); break;
    case 3: s.CallerCity = v; break;
    case 4: s.SecurityLevel = TextToInt16(v); break;
    case 5: s.MinutesAtEntry = TextToInt16(v); break;
    case 6:
      s.GraphicsText = v;
      s.AnsiMode = Trim(v) == "COLOR" ? -1 : 0;
      break;
    case 7: s.CallerPassword = v; break;
    case 8: s.UserRecord = TextToCarriedCount(v); break;
    case 9: s.MinutesUsed = TextToInt16(v); break;
    case 10: break;  // the time of exit is written here on the way out
    case 11: s.LogonTime = v; break;
    case 12: s.ConferenceList = v; break;
    case 13: s.FilesToday = TextToCarriedCount(v); break;
    case 14: s.MaxDailyK = TextToNumber(v); break;
    case 15: s.DailyK = TextToNumber(v); break;
    case 16: s.CallInfoLine16 = v; break;
    case 17: s.HomePhone = v; break;
    case 18: {
      s.CallInfoDate = v;
      std::string date = LeftPart(v, 8);
      for (char& c : date)
        if (c == '/') c = '-';
      s.LastCallDate = date;
      break;
    }
    case 19: s.ExpertMode = v; break;
    case 20: s.Protocol = v; break;
    case 21: s.LastScanDate = v; break;
    case 22: s.TimesOn = TextToInt16(v); break;
    case 23: s.PageLength = TextToCarriedCount(v); break;
    case 24: s.CallInfoLine24 = v; break;
    case 25: s.Uploads = TextToInt16(v); break;
    case 26: s.Downloads = TextToInt16(v); break;
    case 27: s.CallInfoLine27 = v; break;
    case 28:
      if (UpperCase(Trim(v)) == "LOCAL") {
        s.ConnectSpeed = "LOCAL";
        s.LocalMode = 1;
      }
      s.LocalDisplay = -1;
      break;
    case 29:
      s.ComPortText = v;
      if (v == "COM1" || v == "COM1:") s.ComPort = 1;
      else if (v == "COM2" || v == "COM2:") s.ComPort = 2;
      else if (v == "COM3" || v == "COM3:") s.ComPort = 3;
      else if (v == "COM4" || v == "COM4:") s.ComPort = 4;
      else {
        s.ComPort = 0;
        s.LocalMode = 1;
        s.ConnectSpeed = "LOCAL";
      }
      break;
    case 30: s.CallInfoLine30 = v; break;
  }
}

}  // namespace

void Door::ReadCallInfo() {
  DoorState& s = state;
  BeginDropFile(ShortFileKind::kCallInfo, 12);

  const std::vector<std::string> lines = platform::ReadTextLines(s.DropFilePath, 0, 30);
  dropFileUnread_ = false;
  // A number that does not fit is Overflow, raised once every line is read:
  // the write-back after the report then keeps the BBS's later lines, and
  // that line as read.
  // The file names no node: a whole one is node 1, whatever its numbers did.
  if (lines.size() >= 30) s.NodeNumber = 1;
  ConvertDropLines(lines, 30, [&](size_t n, const std::string& v) { ConvertLine(s, n, v); }, &unconvertedLines_);
}

}  // namespace door
