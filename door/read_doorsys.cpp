// DOOR.SYS: 52 text lines, each trimmed of blanks as it is read. Numbers the
// door computes with or shows (node, security, times on, minutes, uploads and
// downloads) are 16-bit fields; the counts it only carries back keep whatever
// the BBS wrote (hosts write 32768 on line 46).
#include "door/door.h"
#include "door/drop_file_forms.h"
#include "door/number_forms.h"
#include "door/text_case.h"
#include "platform/file_reading.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

constexpr size_t kLines = 52;

int16_t YesMinusOne(const std::string& text) { return text == "Y" ? -1 : 0; }
int16_t YesPlusOne(const std::string& text) { return text == "Y" ? 1 : 0; }

void ConvertLine(DoorState& s, size_t n, const std::string& v) {
  switch (n) {
    case 1: s.ComPortText = v; break;
    case 2:
      s.BaudText = v;
      s.ConnectSpeed = v;
      // Only these exact texts name a port; COM0: and the like mean a local caller.
      if (s.ComPortText == "COM1:" || s.ComPortText == "COM2:" || s.ComPortText == "COM3:" ||
          s.ComPortText == "COM4:") {
        s.ComPort = static_cast<int16_t>(s.ComPortText[3] - '0');
      } else {
        s.ComPort = 0;
        s.LocalMode = 1;
        s.ConnectSpeed = "LOCAL";
      }
      break;
    case 3: s.DataBits = TextToCarriedCount(v); break;
    case 4: s.NodeNumber = TextToInt16(v); break;
    case 5: s.PortSpeed = v; break;
    case 6: s.LocalDisplay = YesMinusOne(v); break;
    case 7: s.PrinterOn = YesMinusOne(v); break;
    case 8: s.PageBell = YesMinusOne(v); break;
    case 9: s.CallerAlarm = YesMinusOne(v); break;
    case 10: s.CallerName = v; break;
    case 11: s.CallerCity = v; break;
    case 12: s.HomePhone = v; break;
    case 13: s.DataPhone = v; break;
    case 14: s.CallerPassword = v; break;
    case 15: s.SecurityLevel = TextToInt16(v); break;
    case 16: s.TimesOn = TextToInt16(v); break;
    case 17: s.LastCallDate = LeftPart(v, 2) + "-" + MidPart(v, 4, 2) + "-" + RightPart(v, 2); break;
    case 18: s.SecondsLeft = v; break;
    case 19: s.MinutesAtEntry = TextToInt16(v); break;
    case 20: {
      bool graphics = v == "GR";
      s.GraphicsText = graphics ? "Y" : "N";
      s.AnsiMode = graphics ? -1 : 0;
      break;
    }
    case 21: s.PageLength = TextToCarriedCount(v); break;
    case 22: s.ExpertMode = v; break;
    case 23: s.ConferenceList = v; break;
    case 24: s.ConferenceNumber = TextToCarriedCount(v); break;
    case 25: s.ExpireDate = v; break;
    case 26: s.UserRecord = TextToCarriedCount(v); break;
    case 27: s.Protocol = v; break;
    case 28: s.Uploads = TextToInt16(v); break;
    case 29: s.Downloads = TextToInt16(v); break;
    case 30: s.DailyK = TextToNumber(v); break;
    case 31: s.MaxDailyK = TextToNumber(v); break;
    case 32: s.BirthDate = v; break;
    case 33: s.MainPath = v; break;
    case 34: s.GenPath = v; break;
    case 35: s.DropSysopName = v; break;
    case 36: s.CallerAlias = v; break;
    case 37: s.EventTime = v; break;
    case 38: s.ErrorCorrected = YesPlusOne(v); break;
    case 39: s.AnsiNgFlag = v; break;
    case 40: s.RecordLocking = YesPlusOne(v); break;
    case 41: s.DefaultColor = TextToCarriedCount(v); break;
    case 42: s.TimeCredits = TextToCarriedCount(v); break;
    case 43: s.LastScanDate = v; break;
    case 44:
      s.LogonTime = v;
      s.LogonMinutes = ToInt16(TextToNumber(LeftPart(v, 2)) * 60 + TextToNumber(RightPart(v, 2)));
      break;
    case 45: s.LastCallTime = v; break;
    case 46: s.MaxDailyFiles = TextToCarriedCount(v); break;
    case 47: s.FilesToday = TextToCarriedCount(v); break;
    case 48: s.TotalKUp = TextToNumber(v); break;
    case 49: s.TotalKDown = TextToNumber(v); break;
    case 50: s.UserComment = v; break;
    case 51: s.DoorsOpened = TextToCarriedCount(v); break;
    case 52: s.MessagesLeft = TextToCarriedCount(v); break;
  }
}

}  // namespace

void Door::ReadDoorSys() {
  DoorState& s = state;
  BeginDropFile(ShortFileKind::kDoorSys, 12);

  std::vector<std::string> lines = platform::ReadTextLines(s.DropFilePath, 0, kLines);
  dropFileUnread_ = false;
  for (std::string& line : lines) line = Trim(line);
  // A short file is Input Past End; the lines it has are still kept, so the
  // write-back after the error report gives the BBS its own values back.
  ConvertDropLines(lines, kLines, [&](size_t n, const std::string& v) { ConvertLine(s, n, v); },
                   &unconvertedLines_);
}

}  // namespace door
