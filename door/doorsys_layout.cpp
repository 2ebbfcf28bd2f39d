#include "door/doorsys_layout.h"

#include "door/drop_file_forms.h"
#include "door/number_forms.h"

namespace door {
namespace {

// The match is exact, so "y", "YES" and an empty line all give 0 and go back out as "N". Fields
// read this way hold -1 for on, and their writers test for -1; CarrierLost and GetInput compare
// LocalDisplay with -1 in the same way.
int16_t YesMinusOne(const std::string& text) { return text == "Y" ? -1 : 0; }
int16_t YesPlusOne(const std::string& text) { return text == "Y" ? 1 : 0; }
// Each writer passes a comparison with its field's on value, so a field holding anything else is
// written as "N".
std::string YesNo(bool on) { return on ? "Y" : "N"; }

void ReadSpeedAndPort(DoorState& s, const std::string& v) {
  // The write-back uses this copy, so the BBS gets its own speed text back even when ConnectSpeed
  // is replaced by "LOCAL" below.
  s.BaudText = v;
  s.ConnectSpeed = v;
  // Only these exact texts name a port; COM0: and the like mean a local caller.
  if (s.ComPortText == "COM1:" || s.ComPortText == "COM2:" || s.ComPortText == "COM3:" ||
      s.ComPortText == "COM4:") {
    // The digit is the fourth character, which the exact match above guarantees to be 1 to 4:
    // "COM3:" gives '3' - '0' = 3. LocalMode is not touched on this path and keeps the value it
    // had.
    s.ComPort = static_cast<int16_t>(s.ComPortText[3] - '0');
  } else {
    // Port 0 goes with local mode. GetInput polls the line only while LocalMode is 0, and
    // CallInfoCodeFromSpeed recognises a local caller by the text "LOCAL", so these settings have
    // to change together.
    s.ComPort = 0;
    s.LocalMode = 1;
    s.ConnectSpeed = "LOCAL";
  }
}

// Only an exact "GR" turns graphics on; any other text, an empty line included, turns it off. The
// original text is not kept, so a line that read "7E" goes back as "NG".
void ReadGraphics(DoorState& s, const std::string& v) {
  bool graphics = v == "GR";
  s.GraphicsText = graphics ? "Y" : "N";
  s.AnsiMode = graphics ? -1 : 0;
}

// Keeps the time as text for the write-back and also as minutes since midnight. The text is stored
// first, so it survives even if the conversion after it raises an error.
void ReadLogonTime(DoorState& s, const std::string& v) {
  s.LogonTime = v;
  // Hours come from the first two characters and minutes from the last two, so the separator is
  // never examined. "14:35" gives 14 * 60 + 35 = 875. The hour needs its leading zero, because
  // with "9:05" the first piece would be "9:".
  s.LogonMinutes = ToInt16(TextToNumber(LeftPart(v, 2)) * 60 + TextToNumber(RightPart(v, 2)));
}

// One row of the table. Both members are plain function pointers, so the lambdas in the rows
// cannot capture anything and must work from their arguments alone.
struct Line {
  void (*read)(DoorState&, const std::string&);
  // Must return the line without a line end. It sees the current state, so a field changed during
  // the visit is written with its new value.
  std::string (*write)(const DoorState&);
};

// Line 19 is read as the minutes at entry and written back as the minutes left.
constexpr Line kLayout[kDoorSysLines] = {
    /*  1 */ {[](DoorState& s, const std::string& v) { s.ComPortText = v; },
              [](const DoorState& s) -> std::string { return s.ComPortText; }},
    /*  2 */ {ReadSpeedAndPort,
              [](const DoorState& s) -> std::string { return s.BaudText; }},
    /*  3 */ {[](DoorState& s, const std::string& v) { s.DataBits = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.DataBits); }},
    /*  4 */ {[](DoorState& s, const std::string& v) { s.NodeNumber = TextToInt16(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.NodeNumber); }},
    /*  5 */ {[](DoorState& s, const std::string& v) { s.PortSpeed = v; },
              [](const DoorState& s) -> std::string { return s.PortSpeed; }},
    /*  6 */ {[](DoorState& s, const std::string& v) { s.LocalDisplay = YesMinusOne(v); },
              [](const DoorState& s) -> std::string { return YesNo(s.LocalDisplay == -1); }},
    /*  7 */ {[](DoorState& s, const std::string& v) { s.PrinterOn = YesMinusOne(v); },
              [](const DoorState& s) -> std::string { return YesNo(s.PrinterOn == -1); }},
    /*  8 */ {[](DoorState& s, const std::string& v) { s.PageBell = YesMinusOne(v); },
              [](const DoorState& s) -> std::string { return YesNo(s.PageBell == -1); }},
    /*  9 */ {[](DoorState& s, const std::string& v) { s.CallerAlarm = YesMinusOne(v); },
              [](const DoorState& s) -> std::string { return YesNo(s.CallerAlarm == -1); }},
    /* 10 */ {[](DoorState& s, const std::string& v) { s.CallerName = v; },
              [](const DoorState& s) -> std::string { return s.CallerName; }},
    /* 11 */ {[](DoorState& s, const std::string& v) { s.CallerCity = v; },
              [](const DoorState& s) -> std::string { return s.CallerCity; }},
    /* 12 */ {[](DoorState& s, const std::string& v) { s.HomePhone = v; },
              [](const DoorState& s) -> std::string { return s.HomePhone; }},
    /* 13 */ {[](DoorState& s, const std::string& v) { s.DataPhone = v; },
              [](const DoorState& s) -> std::string { return s.DataPhone; }},
    /* 14 */ {[](DoorState& s, const std::string& v) { s.CallerPassword = v; },
              [](const DoorState& s) -> std::string { return s.CallerPassword; }},
    /* 15 */ {[](DoorState& s, const std::string& v) { s.SecurityLevel = TextToInt16(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.SecurityLevel); }},
    /* 16 */ {[](DoorState& s, const std::string& v) { s.TimesOn = TextToInt16(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.TimesOn); }},
    /* 17 */ {[](DoorState& s, const std::string& v) {
                // Picks month, day and year by position and joins them with dashes: "03/09/1995"
                // gives "03", "09" and "95", so "03-09-95". The write-back returns this form, not
                // the text that was read. An empty line becomes "--", because the pieces clamp
                // instead of failing.
                s.LastCallDate = LeftPart(v, 2) + "-" + MidPart(v, 4, 2) + "-" + RightPart(v, 2);
              },
              [](const DoorState& s) -> std::string { return s.LastCallDate; }},
    /* 18 */ {[](DoorState& s, const std::string& v) { s.SecondsLeft = v; },
              [](const DoorState& s) -> std::string { return s.SecondsLeft; }},
    /* 19 */ {[](DoorState& s, const std::string& v) { s.MinutesAtEntry = TextToInt16(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.MinutesLeft); }},
    /* 20 */ {ReadGraphics,
              [](const DoorState& s) -> std::string { return s.GraphicsText == "Y" ? "GR" : "NG"; }},
    /* 21 */ {[](DoorState& s, const std::string& v) { s.PageLength = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.PageLength); }},
    /* 22 */ {[](DoorState& s, const std::string& v) { s.ExpertMode = v; },
              [](const DoorState& s) -> std::string { return s.ExpertMode; }},
    /* 23 */ {[](DoorState& s, const std::string& v) { s.ConferenceList = v; },
              [](const DoorState& s) -> std::string { return s.ConferenceList; }},
    /* 24 */ {[](DoorState& s, const std::string& v) { s.ConferenceNumber = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.ConferenceNumber); }},
    /* 25 */ {[](DoorState& s, const std::string& v) { s.ExpireDate = v; },
              [](const DoorState& s) -> std::string { return s.ExpireDate; }},
    /* 26 */ {[](DoorState& s, const std::string& v) { s.UserRecord = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.UserRecord); }},
    /* 27 */ {[](DoorState& s, const std::string& v) { s.Protocol = v; },
              [](const DoorState& s) -> std::string { return s.Protocol; }},
    /* 28 */ {[](DoorState& s, const std::string& v) { s.Uploads = TextToInt16(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.Uploads); }},
    /* 29 */ {[](DoorState& s, const std::string& v) { s.Downloads = TextToInt16(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.Downloads); }},
    /* 30 */ {[](DoorState& s, const std::string& v) { s.DailyK = TextToNumber(v); },
              [](const DoorState& s) -> std::string { return RealText(s.DailyK); }},
    /* 31 */ {[](DoorState& s, const std::string& v) { s.MaxDailyK = TextToNumber(v); },
              [](const DoorState& s) -> std::string { return RealText(s.MaxDailyK); }},
    /* 32 */ {[](DoorState& s, const std::string& v) { s.BirthDate = v; },
              [](const DoorState& s) -> std::string { return s.BirthDate; }},
    /* 33 */ {[](DoorState& s, const std::string& v) { s.MainPath = v; },
              [](const DoorState& s) -> std::string { return s.MainPath; }},
    /* 34 */ {[](DoorState& s, const std::string& v) { s.GenPath = v; },
              [](const DoorState& s) -> std::string { return s.GenPath; }},
    /* 35 */ {[](DoorState& s, const std::string& v) { s.DropSysopName = v; },
              [](const DoorState& s) -> std::string { return s.DropSysopName; }},
    /* 36 */ {[](DoorState& s, const std::string& v) { s.CallerAlias = v; },
              [](const DoorState& s) -> std::string { return s.CallerAlias; }},
    /* 37 */ {[](DoorState& s, const std::string& v) { s.EventTime = v; },
              [](const DoorState& s) -> std::string { return s.EventTime; }},
    /* 38 */ {[](DoorState& s, const std::string& v) { s.ErrorCorrected = YesPlusOne(v); },
              [](const DoorState& s) -> std::string { return YesNo(s.ErrorCorrected == 1); }},
    /* 39 */ {[](DoorState& s, const std::string& v) { s.AnsiNgFlag = v; },
              [](const DoorState& s) -> std::string { return s.AnsiNgFlag; }},
    /* 40 */ {[](DoorState& s, const std::string& v) { s.RecordLocking = YesPlusOne(v); },
              [](const DoorState& s) -> std::string { return YesNo(s.RecordLocking == 1); }},
    /* 41 */ {[](DoorState& s, const std::string& v) { s.DefaultColor = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.DefaultColor); }},
    /* 42 */ {[](DoorState& s, const std::string& v) { s.TimeCredits = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.TimeCredits); }},
    /* 43 */ {[](DoorState& s, const std::string& v) { s.LastScanDate = v; },
              [](const DoorState& s) -> std::string { return s.LastScanDate; }},
    /* 44 */ {ReadLogonTime,
              [](const DoorState& s) -> std::string { return s.LogonTime; }},
    /* 45 */ {[](DoorState& s, const std::string& v) { s.LastCallTime = v; },
              [](const DoorState& s) -> std::string { return s.LastCallTime; }},
    /* 46 */ {[](DoorState& s, const std::string& v) { s.MaxDailyFiles = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.MaxDailyFiles); }},
    /* 47 */ {[](DoorState& s, const std::string& v) { s.FilesToday = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.FilesToday); }},
    /* 48 */ {[](DoorState& s, const std::string& v) { s.TotalKUp = TextToNumber(v); },
              [](const DoorState& s) -> std::string { return RealText(s.TotalKUp); }},
    /* 49 */ {[](DoorState& s, const std::string& v) { s.TotalKDown = TextToNumber(v); },
              [](const DoorState& s) -> std::string { return RealText(s.TotalKDown); }},
    /* 50 */ {[](DoorState& s, const std::string& v) { s.UserComment = v; },
              [](const DoorState& s) -> std::string { return s.UserComment; }},
    /* 51 */ {[](DoorState& s, const std::string& v) { s.DoorsOpened = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.DoorsOpened); }},
    /* 52 */ {[](DoorState& s, const std::string& v) { s.MessagesLeft = TextToCarriedCount(v); },
              [](const DoorState& s) -> std::string { return Decimal(s.MessagesLeft); }},
};

}  // namespace

// Takes the same pair, line number and text, that ConvertDropLines hands to its callback. An error
// raised by a conversion passes straight through, which lets that loop note the line and carry on.
void ReadDoorSysLine(DoorState& s, size_t n, const std::string& v) {
  if (n >= 1 && n <= kDoorSysLines) kLayout[n - 1].read(s, v);
}

// Element i of the result is line i + 1. The values come from the state alone, so a line whose
// number could not be converted appears here as its field's current value, not as its original
// text.
std::vector<std::string> DoorSysLines(const DoorState& s) {
  std::vector<std::string> lines;
  lines.reserve(kDoorSysLines);
  // Calls every row's writer unchecked. The array has a fixed size, so a row left out would
  // compile but leave null pointers at the end, and this loop would call one.
  for (const Line& line : kLayout) lines.push_back(line.write(s));
  return lines;
}

}  // namespace door
