// The caller's time account in whole clock minutes (midnight wraps), the
// low-time warnings and the end of the visit when the time is gone, and the
// sysop's two status lines or key legend on rows 24-25 of the local screen,
// which ordinary output never touches. The account is recomputed from the
// clock each time, so a missed update loses nothing. Drawing happens only
// while the local display is on, and leaves the text window, the output
// position and the local cursor where they were.
#include <string>

#include "door/door.h"
#include "door/number_forms.h"
#include "door/time_of_day.h"

namespace door {
namespace {

constexpr int kStatusRow = 24;
constexpr int kInfoRow = 25;
const uint8_t kBar = terminal::MakeAttr(0, 7);
const uint8_t kNode = terminal::MakeAttr(14, 4);
const uint8_t kFlag = terminal::MakeAttr(16, 7);

// "7 " below 10, else the digits.
std::string NodeText(int node) { return Decimal(node) + (node < 10 ? " " : ""); }

void BlankBars(terminal::Screen& scr) {
  const std::string blanks(terminal::Screen::kCols, ' ');
  scr.PutText(kStatusRow, 1, blanks, kBar);
  scr.PutText(kInfoRow, 1, blanks, kBar);
}

// Only the listed cells are written: the rest of the rows keeps what the
// last blanking left there.
void DrawStatusLines(const DoorState& s, terminal::Screen& scr, const platform::ClockReading& now) {
  const std::string node = NodeText(s.NodeNumber);
  scr.PutText(kStatusRow, 1, node, kNode);
  int col = 1 + static_cast<int>(node.size());
  const bool corrected = s.LocalMode == 0 && s.ErrorCorrected != 0;
  const std::string who = "(" + s.ConnectSpeed + (corrected ? "E" : "") + ") " + s.CallerName;
  scr.PutText(kStatusRow, col, who, kBar);
  const int nameEnd = col + static_cast<int>(who.size()) - 1;
  const std::string title = s.ProgramTitle + s.ProgramVersion;
  const int length = static_cast<int>(title.size());
  // A title wider than the line gives a column left of the name's end, so it
  // follows the name like any title the name reaches.
  const int centred = (79 - length) / 2;
  if (nameEnd >= centred) {
    scr.PutText(kStatusRow, nameEnd + 1, "  " + title, kBar);
  } else {
    scr.PutText(kStatusRow, centred, title, kBar);
  }
  scr.PutText(kStatusRow, 71, ThreeCharField(s.MinutesUsed), kBar);
  if (s.DropPcboard == 1) scr.PutText(kStatusRow, 74, s.SysopFlag.empty() ? " " : s.SysopFlag.substr(0, 1), kFlag);
  scr.PutText(kStatusRow, 75, s.LogonTime, kBar);

  scr.PutText(kInfoRow, 1, s.AnsiMode == -1 ? "G" : "A", kBar);
  scr.PutText(kInfoRow, 3, "(" + s.LastCallDate + ")  ", kBar);
  // Nothing in the door supplies the number in the parentheses.
  scr.PutText(kInfoRow, 15, "Sec(0)=" + Decimal(s.SecurityLevel), kBar);
  scr.PutText(kInfoRow, 27,
              "Times On=" + TimesOnText(s.TimesOn) + "  Up:Dn=" + Decimal(s.Uploads) + ":" +
                  Decimal(s.Downloads),
              kBar);
  scr.PutText(kInfoRow, 60, "HOME=Help", kBar);
  scr.PutText(kInfoRow, 71, ThreeCharField(s.MinutesLeft), kBar);
  scr.PutText(kInfoRow, 75, platform::HourMinuteText(now), kBar);
}

void DrawHelpLegend(const DoorState& s, terminal::Screen& scr) {
  const std::string node = NodeText(s.NodeNumber);
  scr.PutText(kStatusRow, 1, node, kNode);
  const char up = 24, down = 25, right = 26, left = 27;
  std::string keys;
  if (s.DropPcboard == 1) {
    keys = std::string("ALT-N = NEXT   ALT-X = DOS    ") + up + " = Time+   " + down + " = Time-   " +
           right + " = Level+   " + left + " = Level-";
  } else {
    keys = std::string(" ") + up + " = Add Time     " + down + " = Subtract Time     " + right +
           " = Add Level     " + left + " = Subtract Level ";
  }
  scr.PutText(kStatusRow, 1 + static_cast<int>(node.size()), keys, kBar);
  scr.PutText(kInfoRow, 1, "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
              kBar);
  auto mark = [](int16_t on) { return on == -1 ? "Y" : "N"; };
  scr.PutText(kInfoRow, 12, mark(s.PrinterOn), kBar);
  scr.PutText(kInfoRow, 24, mark(s.PageBell), kBar);
  scr.PutText(kInfoRow, 47, mark(s.CallerAlarm), kBar);
}

// After drawing on rows 24-25: the text window is rows 1-23 in 7 on 0 and the
// local cursor stands where it stood before.
void BackToTextWindow(terminal::Screen& scr, int cursorRow, int cursorCol) {
  if (scr.WindowTop() != 1 || scr.WindowBottom() != 23) scr.SetWindow(1, 23);
  scr.SetColor(7, 0);
  // Placing the cursor where it already stands would forget a pending wrap.
  if (scr.CursorRow() != cursorRow || scr.CursorCol() != cursorCol) scr.Locate(cursorRow, cursorCol);
}

const char* WarningFor(int minutesLeft, int warnState) {
  switch (minutesLeft) {
    case 6: return "WARNING: Time expires in [5] minutes .....";
    case 5: return warnState == 5 ? "WARNING: Time expires in [4] minutes ....." : nullptr;
    case 4: return warnState == 4 ? "WARNING: Time expires in [3] minutes ....." : nullptr;
    case 3: return warnState == 3 ? "WARNING: Time expires in [2] minutes ....." : nullptr;
    case 2: return warnState == 2 ? "WARNING: Time expires in [1] minute ....." : nullptr;
    default: return nullptr;
  }
}

}  // namespace

int Door::AccountTime(const platform::ClockReading& reading) {
  DoorState& s = state;
  const int now = reading.MinutesSinceMidnight();
  s.MinutesInDoor = static_cast<int16_t>(MinutesSince(now, s.StartMinutes));
  s.MinutesUsed = static_cast<int16_t>(MinutesSince(now, s.LogonMinutes));
  int left = s.MinutesAtEntry - s.TimeAdjust - s.MinutesInDoor;
  // Kept in 16 bits: a huge allowance plus the sysop's Up stays at the top.
  s.MinutesLeft = static_cast<int16_t>(left < 1 ? 0 : (left > INT16_MAX ? INT16_MAX : left));
  timeAccounted_ = true;
  return left;
}

void Door::StatusUpdate() { StatusUpdate(p_.clock.Now()); }

void Door::StatusUpdate(const platform::ClockReading& reading) {
  DoorState& s = state;
  int left = AccountTime(reading);
  if (left > 5) s.WarnState = 0;
  if (left < 6 && s.WarnState == 0) s.WarnState = static_cast<int16_t>(left);
  if (left < 1) left = 0;

  // The interrupted code goes on where it was: a warning moves the output
  // position, and drawing must not move the local cursor.
  const int16_t savedRow = s.CurRow, savedCol = s.CurCol;
  terminal::Screen& scr = screen();
  const int cursorRow = scr.CursorRow(), cursorCol = scr.CursorCol();
  if (s.LocalDisplay == -1) {
    if (s.HelpShown != 0) {
      s.HelpShown = 0;
      BlankBars(scr);
    }
    DrawStatusLines(s, scr, reading);
    BackToTextWindow(scr, cursorRow, cursorCol);
  }

  if (left <= 1) {
    NewLines(1);
    ShowText("Sorry, but your time has expired!", {.fg = 12, .newLine = true, .centre = true, .beep = true});
    DoorExit("Y");
  }
  if (const char* warning = WarningFor(left, s.WarnState)) {
    NewLines(1);
    ShowText(warning, {.fg = 12, .newLine = true, .centre = true, .beep = true});
    s.WarnState = static_cast<int16_t>(left - 1);
    s.CurRow = savedRow;
    s.CurCol = savedCol;
    if (s.LocalDisplay == -1) BackToTextWindow(scr, cursorRow, cursorCol);
  }
}

void Door::ToggleHelpLines() {
  const DoorState& s = state;
  if (s.HelpShown != 0 && s.HelpShown != 1) return;
  ShowHelpLines(s.HelpShown == 0);
}

void Door::ShowHelpLegend() { ShowHelpLines(true); }

// The legend (show) or the status lines in their place.
void Door::ShowHelpLines(bool show) {
  DoorState& s = state;
  s.HelpShown = show ? 1 : 0;
  if (s.LocalDisplay != -1) return;
  terminal::Screen& scr = screen();
  const int cursorRow = scr.CursorRow(), cursorCol = scr.CursorCol();
  BlankBars(scr);
  if (show) DrawHelpLegend(s, scr);
  BackToTextWindow(scr, cursorRow, cursorCol);
  scr.ShowCursor(true);
  if (!show) StatusUpdate();
}

}  // namespace door
