#include <string>

#include "door/door.h"
#include "door/text_case.h"
#include "door/time_of_day.h"
#include "terminal/colours.h"
#include "terminal/decimal.h"

namespace door {
namespace {

// What DisplayText's buffer keeps between pieces: a screen line's worth.
constexpr size_t kPieceKept = 256;

// esc "[i;3c;4cm" for a PC foreground (i: 1 for the bright eight, 5 when
// blinking) and background, c each colour in ANSI's order.
void AppendColour(std::string& out, const std::string& esc, int fg, int bg, bool blink) {
  const size_t at = out.size();
  out += esc;
  out += fg & 8 ? "[1;3" : "[0;3";
  // The third byte of the sequence, counted from the escape character's first.
  if (blink) out[at + 2] = '5';
  out += static_cast<char>('0' + terminal::PcToAnsiColour(fg));
  out += ";4";
  out += static_cast<char>('0' + terminal::PcToAnsiColour(bg));
  out += 'm';
}

// Filled out to 79 columns (never shortened), then the content moved so that
// floor(trailing blanks / 2) of them stand before it.
std::string Centre(std::string text) {
  if (text.size() < 79) text.append(79 - text.size(), ' ');
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return text;
  if (first > 0) {
    text = text.substr(first) + std::string(first, ' ');
  }
  size_t last = text.find_last_not_of(' ');
  size_t trailing = text.size() - 1 - last;
  size_t shift = trailing / 2;
  return std::string(shift, ' ') + text.substr(0, text.size() - shift);
}

}  // namespace

void Door::ShowText(std::string text, const TextLayout& l) {
  DisplayText(std::move(text), static_cast<int16_t>(l.fg), static_cast<int16_t>(l.bg), l.blink ? 1 : 0,
              l.beep ? 1 : 0, static_cast<int16_t>(l.row), static_cast<int16_t>(l.col), l.newLine ? 1 : 0,
              l.centre ? 1 : 0, static_cast<int16_t>(l.letterCase));
}

void Door::DisplayText(std::string text, int16_t foreground, int16_t background, int16_t blink,
                       int16_t beep, int16_t row, int16_t column, int16_t newLine, int16_t centre,
                       int16_t letterCase) {
  DoorState& s = state;
  if (row != 0) s.CurRow = row;
  if (column != 0) s.CurCol = column;
  if (letterCase == 1) text = UpperCase(std::move(text));
  else if (letterCase == -1) text = LowerCase(std::move(text));
  if (centre == 1) {
    text = Centre(std::move(text));
    s.CurCol = 1;
  }

  int fg = (foreground >= 0 && foreground <= 15) ? foreground : 7;
  int bg = (background >= 0 && background <= 7) ? background : 0;
  const int localFg = blink != 0 ? fg + 16 : fg;

  // The whole piece in one string, built once in the door's own buffer:
  // this runs for every piece of every frame of a race.
  std::string& out = piece_;
  out.clear();
  out.reserve(2 * s.EscChar.size() + 24 + text.size() + s.CrLf.size());
  if (s.AnsiMode == -1) {
    out += s.EscChar;
    out += '[';
    terminal::AppendDecimal(out, s.CurRow);
    out += ';';
    terminal::AppendDecimal(out, s.CurCol);
    out += 'f';
    AppendColour(out, s.EscChar, fg, bg, blink != 0);
  }
  out += text;
  if (beep != 0) out += '\a';

  terminal::Screen& scr = screen();
  auto writeLocal = [&] {
    scr.SetColor(localFg, bg);
    // Outside the text window the local cursor stays where it is.
    if (s.CurRow >= scr.WindowTop() && s.CurRow <= scr.WindowBottom() && s.CurCol >= 1 &&
        s.CurCol <= terminal::Screen::kCols)
      scr.Locate(s.CurRow, s.CurCol);
    scr.Write(text);
  };

  if (newLine != 0) {
    out += s.CrLf;
    SendToCaller(out);
    if (s.LocalDisplay == -1) {
      writeLocal();
      scr.NewLine();
    }
    s.CurRow = static_cast<int16_t>(s.CurRow + 1);
    s.CurCol = 1;
  } else {
    out += '\0';
    SendToCaller(out);
    if (s.LocalDisplay == -1) writeLocal();
    s.CurCol = static_cast<int16_t>(s.CurCol + static_cast<int>(text.size()));
  }
  if (blink != 0) SendToCaller(s.EscChar + "[0m");
  scr.SetColor(15, 0);
  // A long piece (a line of a displayed file) does not stay in memory.
  if (out.capacity() > kPieceKept) std::string().swap(out);
}

void Door::NewLines(int16_t count) {
  DoorState& s = state;
  for (int i = 0; i < count; ++i) {
    SendToCaller(s.CrLf);
    if (s.LocalDisplay == -1) screen().NewLine();
    s.CurRow = static_cast<int16_t>(s.CurRow + 1);
  }
}

void Door::ClearScreen() {
  DoorState& s = state;
  s.CurRow = 1;
  s.CurCol = 1;
  SendToCaller(s.AnsiMode == -1 ? s.ClearSeq : std::string("\f"));
  if (s.LocalDisplay == -1) {
    BlankLocalConsole();
    OpenLocalTextWindow();
  }
}

void Door::BlankLocalConsole() {
  terminal::Screen& scr = screen();
  scr.SetWindow(1, 25);
  scr.SetColor(7, 0);
  scr.ClearWindow();
}

void Door::OpenLocalTextWindow() {
  terminal::Screen& scr = screen();
  const std::string blanks(terminal::Screen::kCols, ' ');
  scr.PutText(24, 1, blanks, terminal::MakeAttr(0, 7));
  scr.PutText(25, 1, blanks, terminal::MakeAttr(0, 7));
  scr.SetColor(7, 0);
  scr.SetWindow(1, 23);
  scr.Locate(1, 1);
  scr.ShowCursor(true);
  StatusUpdate();
}

void Door::SendAnsiMusic(const std::string& notes) {
  SendToCaller(state.EscChar + "[M" + notes + "\x0e");
}

void Door::SendToCaller(std::string_view bytes) {
  if (state.LocalMode == 0) p_.line.Send(bytes);
}

void Door::Present() {
  p_.line.Flush();
  p_.console.Present();
}

void Door::DelaySeconds(uint16_t seconds) {
  if (seconds == 0) return;
  platform::ClockReading start = p_.clock.Now();
  int carry = start.second + seconds % 60;
  int ts = carry % 60;
  carry = start.minute + (seconds / 60) % 60 + carry / 60;
  int tm = carry % 60;
  int th = (start.hour + seconds / 3600 + carry / 60) % 24;
  int thh = start.hundredths;
  double target = th * 3600.0 + tm * 60.0 + ts + thh / 100.0;
  Present();
  for (;;) {
    platform::ClockReading r = p_.clock.Now();
    if (r.hour == th &&
        (r.minute > tm || (r.minute == tm && (r.second > ts || (r.second == ts && r.hundredths >= thh)))))
      return;
    const double left = ElapsedSince(target, r.SecondsSinceMidnight());
    // A nap that wakes just past a target at the end of its hour fails the
    // hour test and would wait a day: a reading within a minute past the
    // target counts as reached.
    if (left > kSecondsPerDay - 60.0) return;
    // Short naps bound the wait if the clock is set while we sleep.
    p_.clock.Sleep(left > 1.0 ? 1.0 : (left < 0.01 ? 0.01 : left));
  }
}

}  // namespace door
