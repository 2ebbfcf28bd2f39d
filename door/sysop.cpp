// The sysop's function keys, served as events between two steps of whatever
// runs: the console switches, the sysop's flag for the BBS, throwing the
// caller out, blanking the local screen, the chat and the shell. A handler
// runs to its end and the interrupted code resumes, unless it ends the visit.
// The chat and the shell leave their own texts on an otherwise cleared screen.
#include <string>

#include "door/door.h"
#include "door/time_of_day.h"
#include "platform/clock.h"

namespace door {
namespace {

int16_t Toggled(int16_t minusOneFlag) { return minusOneFlag == -1 ? 0 : -1; }

void ToggleFlag(std::string& flag, const char* letter) { flag = flag == letter ? " " : letter; }

}  // namespace

void Door::TogglePrinterFlag() {
  state.PrinterOn = Toggled(state.PrinterOn);
  ShowHelpLegend();  // the legend shows the switch's new mark
}

void Door::TogglePageBell() {
  state.PageBell = Toggled(state.PageBell);
  ShowHelpLegend();
}

void Door::ToggleCallerAlarm() {
  state.CallerAlarm = Toggled(state.CallerAlarm);
  ShowHelpLegend();
}

// The flag tells the BBS what the sysop wants after this caller; only
// PCBOARD.SYS carries it back.
void Door::ToggleSysopExit() {
  if (state.DropPcboard != 1) return;
  ToggleFlag(state.SysopFlag, "X");
  if (state.LocalDisplay == -1) StatusUpdate();
}

void Door::ToggleSysopNext() {
  if (state.DropPcboard != 1) return;
  ToggleFlag(state.SysopFlag, "N");
  if (state.LocalDisplay == -1) StatusUpdate();
}

void Door::DumpCaller() {
  // A caller whose line holds the door's bytes back is not waited for: the
  // goodbye could not reach them, and the sysop wants them gone now.
  p_.line.DropHeldSend();
  DoorExit("Y");
}

void Door::ToggleLocalDisplay() {
  DoorState& s = state;
  if (s.LocalDisplay == 0) {
    // Inside a chat F10 stays off until the chat ends, so no chat starts within it.
    if (s.ChatActive != 1) EnableKeyEvent(SysopKey::F10, true);
    s.LocalDisplay = -1;
    OpenLocalTextWindow();
  } else {
    // No chat while the sysop cannot see it.
    s.LocalDisplay = 0;
    EnableKeyEvent(SysopKey::F10, false);
    BlankLocalConsole();
    terminal::Screen& scr = screen();
    scr.SetWindow(1, 23);
    scr.Locate(1, 1);
    scr.ShowCursor(false);
  }
}

void Door::SysopShell() {
  DoorState& s = state;
  NewLines(1);
  ShowText("Sysop has exited to DOS ...", {.fg = 12, .newLine = true});
  NewLines(1);
  if (s.LocalDisplay == -1) BlankLocalConsole();
  // No status updates, warnings or expiry while the sysop is away; the time
  // spent is counted at the ClearScreen below and not given back.
  StopTimer();
  Present();
  p_.shell.RunInteractive();
  if (s.LocalDisplay == -1) screen().ClearWindow();
  StartTimer();
  s.IdleSince = static_cast<float>(Now());
  ClearScreen();
  NewLines(2);
  ShowText("I'm back. Thanks for waiting!", {.fg = 11, .newLine = true, .centre = true});
  NewLines(1);
  ShowText("Press ENTER to continue", {.fg = 11, .newLine = true, .centre = true});
  // The caller's Enter goes to the prompt that was waiting before the shell.
}

void Door::SysopChat() {
  DoorState& s = state;
  // The interrupted code's last input survives the chat's own lines.
  const std::string interrupted = s.InputText;
  s.IdleSince = static_cast<float>(Now());
  EnableKeyEvent(SysopKey::F10, false);
  ClearScreen();
  const platform::ClockReading start = p_.clock.Now();
  ShowText("Sysop CHAT active at " + platform::HourMinuteText(start), {.fg = 15, .newLine = true});
  const int startMinutes = start.MinutesSinceMidnight();
  s.ChatActive = 1;
  // Each GetInput is one line from either side; only the sysop's Esc ends the chat.
  s.InputText.clear();
  while (s.InputText != s.EscChar) {
    GetInput(0);
    // A line break keeps the column the line ended at; each chat line, and
    // the closing text, starts at the left instead of drifting right.
    s.CurCol = 1;
  }

  NewLines(2);
  const platform::ClockReading end = p_.clock.Now();
  ShowText("Sysop CHAT ended at " + platform::HourMinuteText(end), {.fg = 15, .newLine = true});
  // No chat while the sysop cannot see it: with the local screen switched off
  // during the chat, F10 stays off until F9 switches the screen on again.
  if (s.LocalDisplay == -1) EnableKeyEvent(SysopKey::F10, true);
  StopTimer();
  StartTimer();
  s.IdleSince = static_cast<float>(Now());
  const int length = MinutesSince(end.MinutesSinceMidnight(), startMinutes);
  // The chat's minutes are given back to the caller.
  s.TimeAdjust = static_cast<int16_t>(s.TimeAdjust - length);
  StatusUpdate();
  s.ChatActive = 0;
  s.InputText = interrupted;
}

}  // namespace door
