// GetInput: the one wait for a key, reading the caller's line and the sysop's
// keyboard in the same pass, with the idle timeout and the carrier watch.
// The pass blocks (WaitForInput) only when it found nothing, and never past
// the next moment a pass would act differently, so it behaves as a loop that
// asks without pause would, at no CPU cost.
#include <cstdint>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/time_of_day.h"
#include "terminal/keys.h"

namespace door {
namespace {

constexpr float kIdleLimit = 300.0f;
// Idle spells at which the line is closed and reopened to see whether the
// caller is still there; both ends belong to the window.
constexpr float kReopenStarts[] = {60.0f, 120.0f, 180.0f, 240.0f};
constexpr float kReopenLength = 5.0f;
// Just past a deadline on a clock that counts hundredths.
constexpr double kPast = 0.01;
// A safety net: no single wait is longer, whatever the deadlines say.
constexpr double kLongestWait = 60.0;

// Seconds of an idle spell, as 32-bit floats; the clock wraps at midnight.
float IdleElapsed(float since, double now) {
  return ElapsedSince(static_cast<float>(now), since);
}

bool InReopenWindow(float elapsed) {
  for (float start : kReopenStarts)
    if (elapsed >= start && elapsed <= start + kReopenLength) return true;
  return false;
}

// How long a pass that found nothing may block: until just past the idle
// limit, or until the next reopen window opens on a remote line.
double IdleWait(float elapsed, bool remote) {
  double wait = static_cast<double>(kIdleLimit) - elapsed + kPast;
  if (remote) {
    for (float start : kReopenStarts) {
      if (elapsed < start) {
        double toWindow = static_cast<double>(start) - elapsed;
        if (toWindow < wait) wait = toWindow;
        break;
      }
    }
  }
  if (wait < kPast) wait = kPast;
  if (wait > kLongestWait) wait = kLongestWait;
  return wait;
}

// Codes 31 through 126 are taken and echoed, 31 included.
bool Printable(int code) { return code >= 31 && code <= 126; }
// DEL rubs out as BS does: it is what today's terminals (xterm, PuTTY, tmux)
// send for Backspace.
bool RubOutKey(int code) { return code == 8 || code == 127; }

const std::string kHome = terminal::ExtendedKey(terminal::scan::kHome);

// An answer stops growing here: a paste of any length costs nothing more.
constexpr size_t kLongestAnswer = 255;

// The echo goes where the last one left off, but never off the 80 x 25
// screen: past column 80 it stays at column 80, as a PC's ANSI driver showed it.
constexpr int16_t kLastColumn = 80;
int16_t OnScreen(int16_t value, int16_t last) {
  return value < 1 ? int16_t{1} : (value > last ? last : value);
}

// What rubs out the caller's last echo, which stands just before CurCol.
// BS, blank, BS, except on column 80 of an ANSI screen: a terminal that has
// just written the last column holds its cursor there with a wrap pending,
// and a BS from that state lands on column 79 on some terminals (xterm,
// libvterm) and stays on 80 on others (PuTTY); the cell is addressed instead.
std::string CallerRubOut(const DoorState& s) {
  if (s.AnsiMode != -1 || s.CurCol - 1 != kLastColumn) return "\b \b";
  const std::string at = s.EscChar + "[" + std::to_string(s.CurRow) + ";" + std::to_string(kLastColumn) + "f";
  return at + " " + at;
}

// The sysop's time keys saturate instead of wrapping.
int16_t Saturated(int value) {
  return static_cast<int16_t>(value < INT16_MIN ? INT16_MIN : (value > INT16_MAX ? INT16_MAX : value));
}

}  // namespace

void Door::GetInput(int16_t maximum) {
  DoorState& s = state;
  s.InputText.clear();
  s.IdleSince = static_cast<float>(Now());
  // This call owns the pause flag and its line: a chat started by F10 while
  // we wait runs its own GetInput calls, which must neither take the pause
  // nor leave their Esc in our line.
  const bool pause = s.PauseInput == 1;
  if (pause) s.PauseInput = 0;
  std::string line;
  // For each character of the line, whether its echo still stands on the
  // screen: past column 80 every echo lands on column 80 and covers the one
  // before it there. A rub-out moves the cursor back only over what stands,
  // so the echo always continues right after what the screen shows.
  std::vector<bool> shown;

  // Both return true when the input has ended.
  auto take = [&](char k, int16_t colour) {
    if (line.size() >= kLongestAnswer) return false;  // dropped, not echoed
    s.CurRow = OnScreen(s.CurRow, 25);
    if (s.CurCol > kLastColumn && !shown.empty()) shown.back() = false;
    s.CurCol = OnScreen(s.CurCol, kLastColumn);
    ShowText(std::string(1, k), {.fg = colour});
    line += k;
    shown.push_back(true);
    s.InputText = line;
    return maximum != 0 && static_cast<int>(line.size()) >= maximum;
  };
  auto rubOut = [&](bool toCaller) {
    if (line.empty()) return;
    const bool stands = shown.back();
    line.pop_back();
    shown.pop_back();
    s.InputText = line;
    if (!stands) return;  // covered on column 80: nothing of it is on either screen
    if (s.LocalDisplay == -1) RubOutLocal();
    if (toCaller) SendToCaller(CallerRubOut(s));
    s.CurCol = static_cast<int16_t>(s.CurCol - 1);
  };

  for (;;) {
    // One reading per pass: the tick, the idle check and the wait's length
    // are judged on the same moment. A sysop key's handler takes time, so
    // a pass that ran one starts again on a new reading.
    const platform::ClockReading reading = p_.clock.Now();
    double now = reading.SecondsSinceMidnight();
    if (ServeEvents(reading)) continue;
    s.InputText = line;
    const bool remote = s.LocalMode == 0;
    // Where the reopen cannot tell that the caller has gone (a pty, stdio, a
    // socket: a hang-up shows in every poll), the line is left as it is and
    // the window is waited through like any other second.
    const bool reopens = remote && p_.transport.ReopenTellsCarrier();
    if (remote && p_.line.CarrierLost() != 0) CarrierLost();
    if (KeyboardTimeoutAt(s.IdleSince, now)) now = Now();  // the reopen took a second

    bool found = false;
    bool ended = false;
    if (remote) {
      int k = p_.line.ReadByte();
      found = k != 0;
      if (RubOutKey(k)) {
        rubOut(true);
      } else if (k == 13) {
        ended = true;
      } else if (Printable(k)) {
        s.IdleSince = static_cast<float>(now);
        ended = take(static_cast<char>(k), 10);
      }
    }

    if (!ended) {
      std::string key = TakeLocalKey();
      if (!key.empty()) {
        found = true;
        s.IdleSince = static_cast<float>(now);
        if (key == s.KeyUp) {
          s.TimeAdjust = Saturated(s.TimeAdjust - 5);
          StatusUpdate();
        } else if (key == s.KeyDown) {
          s.TimeAdjust = Saturated(s.TimeAdjust + 5);
          StatusUpdate();
        } else if (key == s.KeyLeft) {
          s.SecurityLevel = static_cast<int16_t>(s.SecurityLevel - 1);
          StatusUpdate();
        } else if (key == s.KeyRight) {
          s.SecurityLevel = static_cast<int16_t>(s.SecurityLevel + 1);
          StatusUpdate();
        } else if (key == s.EscChar) {
          if (s.ChatActive == 1) {
            s.InputText = s.EscChar;
            if (pause) s.PauseInput = 1;  // left as it was found
            return;
          }
        } else if (key == kHome) {
          ToggleHelpLines();
        } else if (key.size() == 1 && RubOutKey(static_cast<unsigned char>(key[0]))) {
          rubOut(remote);
        } else if (key.size() == 1 && Printable(static_cast<unsigned char>(key[0]))) {
          ended = take(key[0], 11);
        } else if (key == "\r") {
          ended = true;
        }
      }
    }

    if (ended) break;
    if (found) continue;
    float idle = IdleElapsed(s.IdleSince, now);
    // Inside a window every pass reopens the line, which sleeps a second itself.
    if (reopens && InReopenWindow(idle)) continue;
    WaitForInput(IdleWait(idle, reopens), now);
  }

  if (!pause) NewLines(1);
}

void Door::RubOutLocal() {
  terminal::Screen& scr = screen();
  // The last echo stands just before CurCol; outside the text window the echo
  // went where the local cursor stood, so the rub-out goes there too.
  int row = state.CurRow;
  int col = state.CurCol - 1;
  if (row < scr.WindowTop() || row > scr.WindowBottom()) {
    row = scr.CursorRow();
    col = scr.CursorCol() - 1;
  }
  if (col < 1 || col > terminal::Screen::kCols) return;
  scr.Locate(row, col);
  scr.Write(" ");
  scr.Locate(row, col);
}

void Door::KeyboardTimeout(float since) { KeyboardTimeoutAt(since, Now()); }

bool Door::KeyboardTimeoutAt(float since, double now) {
  float elapsed = IdleElapsed(since, now);
  if (elapsed > kIdleLimit) {
    NewLines(2);
    ShowText("Keyboard timeout after 5 minutes . . .", {.fg = 12, .newLine = true, .centre = true, .beep = true});
    DelaySeconds(3);
    DoorExit("Y");
  }
  if (state.LocalMode != 0 || !p_.transport.ReopenTellsCarrier() || !InReopenWindow(elapsed)) return false;
  ArmCarrierEvent(false);
  p_.line.Close();
  DelaySeconds(1);
  p_.line.Open(state.ComPort, 8, 0, 0, 2);
  if (p_.line.CarrierLost() != 0) CarrierLost();
  ArmCarrierEvent(true);
  return true;
}

void Door::CarrierLost() {
  DoorState& s = state;
  if (s.LocalDisplay == -1) {
    ClearScreen();
    terminal::Screen& scr = screen();
    scr.SetColor(12, 0);
    scr.Locate(10, 20);
    scr.Write("Carrier lost ...");
    scr.SetColor(11, 0);
    scr.Write(" Loading " + s.BbsName);
    scr.NewLine();
  }
  DoorExit("N");
}

}  // namespace door
