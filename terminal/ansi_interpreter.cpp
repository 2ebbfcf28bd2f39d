#include "terminal/ansi_interpreter.h"

#include <algorithm>
#include <utility>

#include "terminal/ansi_music.h"
#include "terminal/colours.h"

namespace terminal {

class AnsiInterpreter::Sink : public EscapeHandler {
 public:
  Sink(AnsiInterpreter& ansi, Screen& screen) : ansi_(ansi), screen_(screen) {}
  void Text(std::string_view run) override { ansi_.Text(screen_, run); }
  void Control(uint8_t byte) override {
    ansi_.music_ = false;
    ansi_.Execute(screen_, byte);
  }
  void Opened() override { ansi_.music_ = false; }
  void Escape(const EscapeSequence& seq) override { ansi_.DispatchEscape(screen_, seq); }
  void Csi(const EscapeSequence& seq) override { ansi_.DispatchCsi(screen_, seq); }

 private:
  AnsiInterpreter& ansi_;
  Screen& screen_;
};

void AnsiInterpreter::Feed(Screen& screen, std::string_view bytes) {
  if (screen.Attr() != lastAttr_) AdoptAttr(screen.Attr());
  Sink sink(*this, screen);
  parser_.Feed(bytes, sink);
}

void AnsiInterpreter::Text(Screen& screen, std::string_view run) {
  if (music_) run.remove_prefix(MusicNotes(run, music_));
  if (!run.empty()) screen.Write(run);
}

void AnsiInterpreter::Execute(Screen& screen, uint8_t byte) {
  const int row = screen.CursorRow(), col = screen.CursorCol();
  switch (byte) {
    case 7:
      if (bell_) bell_();
      break;
    case 8:
      if (col > 1) screen.Locate(row, col - 1);
      break;
    case 9:
      screen.Locate(row, std::min(((col - 1) / 8 + 1) * 8 + 1, Screen::kCols));
      break;
    case 10:  // down a row, same column, scrolling at the window's foot
      screen.NewLine();
      screen.Locate(screen.CursorRow(), col);
      break;
    case 12:  // BBS terminals clear on a form feed
      EraseInDisplay(screen, 2);
      break;
    case 13:
      screen.CarriageReturn();
      break;
    default:
      break;
  }
}

void AnsiInterpreter::Move(Screen& screen, int row, int col) {
  screen.Locate(std::clamp(row, 1, Screen::kRows), std::clamp(col, 1, Screen::kCols));
}

void AnsiInterpreter::DispatchCsi(Screen& screen, const EscapeSequence& csi) {
  if (csi.marker || csi.intermediate) return;  // no such sequence on a PC's driver
  const int row = screen.CursorRow(), col = screen.CursorCol();
  auto Param = [&csi](int i, int fallback) { return csi.Param(i, fallback); };
  switch (csi.final) {
    case 'H':
    case 'f':
      Move(screen, Param(0, 1), Param(1, 1));
      break;
    case 'A':
      Move(screen, row - Param(0, 1), col);
      break;
    case 'B':
      Move(screen, row + Param(0, 1), col);
      break;
    case 'C':
      Move(screen, row, col + Param(0, 1));
      break;
    case 'D':
      Move(screen, row, col - Param(0, 1));
      break;
    case 'J':
      EraseInDisplay(screen, Param(0, 0));
      break;
    case 'K':
      EraseInLine(screen, Param(0, 0));
      break;
    case 'm':
      SelectGraphics(screen, csi);
      break;
    case 's':
      savedRow_ = row;
      savedCol_ = col;
      break;
    case 'u':
      Move(screen, savedRow_, savedCol_);
      break;
    case 'M':
      music_ = OpensMusic(csi);
      break;
    default:  // ESC[6n among them: nobody local asks where the cursor is
      break;
  }
}

void AnsiInterpreter::DispatchEscape(Screen& screen, const EscapeSequence& esc) {
  if (esc.intermediate) return;
  if (esc.final == '7') {
    savedRow_ = screen.CursorRow();
    savedCol_ = screen.CursorCol();
  } else if (esc.final == '8') {
    Move(screen, savedRow_, savedCol_);
  }
}

void AnsiInterpreter::EraseInDisplay(Screen& screen, int mode) {
  if (mode == 2) {
    screen.ClearWindow();  // a PC's driver homes the cursor as well
    return;
  }
  if (mode != 0 && mode != 1) return;
  const int row = screen.CursorRow(), col = screen.CursorCol();
  const Cell blank{' ', screen.Attr()};
  for (int r = screen.WindowTop(); r <= screen.WindowBottom(); ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const bool after = r > row || (r == row && c >= col);
      const bool before = r < row || (r == row && c <= col);
      if (mode == 0 ? after : before) screen.PutCell(r, c, blank);
    }
  }
}

void AnsiInterpreter::EraseInLine(Screen& screen, int mode) {
  const int row = screen.CursorRow(), col = screen.CursorCol();
  int from = 1, to = Screen::kCols;
  if (mode == 0) from = col;
  else if (mode == 1) to = col;
  else if (mode != 2) return;
  const Cell blank{' ', screen.Attr()};
  for (int c = from; c <= to; ++c) screen.PutCell(row, c, blank);
}

void AnsiInterpreter::SelectGraphics(Screen& screen, const EscapeSequence& csi) {
  const int count = csi.paramCount == 0 ? 1 : std::min(csi.paramCount, kMaxParams);
  for (int i = 0; i < count; ++i) {
    const int v = csi.params[i];
    if (v == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (v == 1) {
      bold_ = true;
    } else if (v == 5 || v == 6) {
      blink_ = true;
    } else if (v == 7) {
      reverse_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v == 25) {
      blink_ = false;
    } else if (v == 27) {
      reverse_ = false;
    } else if (v >= 30 && v <= 37) {
      fg_ = AnsiToPcColour(v - 30);
    } else if (v == 39) {
      fg_ = 7;
    } else if (v >= 40 && v <= 47) {
      bg_ = AnsiToPcColour(v - 40);
    } else if (v == 49) {
      bg_ = 0;
    }
  }
  lastAttr_ = ComposeAttr();
  screen.SetAttr(lastAttr_);
}

uint8_t AnsiInterpreter::ComposeAttr() const {
  int fg = fg_, bg = bg_;
  if (reverse_) std::swap(fg, bg);
  return static_cast<uint8_t>(fg | (bold_ ? 0x08 : 0) | (bg << 4) | (blink_ ? 0x80 : 0));
}

void AnsiInterpreter::AdoptAttr(uint8_t attr) {
  fg_ = attr & 7;
  bold_ = (attr & 0x08) != 0;
  bg_ = (attr >> 4) & 7;
  blink_ = (attr & 0x80) != 0;
  reverse_ = false;
  lastAttr_ = attr;
}

}  // namespace terminal
