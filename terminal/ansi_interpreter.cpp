#include "terminal/ansi_interpreter.h"

#include <algorithm>
#include <array>
#include <utility>

namespace terminal {
namespace {

enum State : uint8_t {
  kGround,
  kEscape,
  kEscIntermediate,
  kCsiEntry,
  kCsiParam,
  kCsiIntermediate,
  kCsiIgnore,
  kMusic,  // ANSI music: its notes up to SO are not text
  kStateCount
};

enum Action : uint8_t {
  kNone,
  kPrint,
  kExecute,
  kEnterEscape,
  kEnterCsi,
  kDigit,
  kSeparator,
  kPrivate,
  kCollect,
  kCsiDispatch,
  kEscDispatch,
  kReprocess,  // the sequence is broken off; the byte counts as in ground
};

// One entry per state and byte: the action in the low nibble, the next
// state in the high one.
using Row = std::array<uint8_t, 256>;

constexpr uint8_t Entry(Action a, State next) { return static_cast<uint8_t>(a | (next << 4)); }

constexpr bool ActedControl(int b) {
  return b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13;
}

constexpr void Fill(Row& row, int from, int to, uint8_t entry) {
  for (int b = from; b <= to; ++b) row[b] = entry;
}

// What every state but ground and music does with controls and high bytes.
constexpr void FillSequenceCommon(Row& row, State self) {
  Fill(row, 0x00, 0x1F, Entry(kNone, self));
  for (int b = 0; b < 0x20; ++b)
    if (ActedControl(b)) row[b] = Entry(kExecute, self);
  row[0x18] = Entry(kNone, kGround);  // CAN and SUB cancel a sequence
  row[0x1A] = Entry(kNone, kGround);
  row[0x1B] = Entry(kEnterEscape, kEscape);
  row[0x7F] = Entry(kNone, self);
  Fill(row, 0x80, 0xFF, Entry(kReprocess, kGround));
}

constexpr std::array<Row, kStateCount> BuildTable() {
  std::array<Row, kStateCount> t{};

  Row& g = t[kGround];
  Fill(g, 0x00, 0xFF, Entry(kPrint, kGround));  // 1-31 and 127 are glyphs too
  g[0x00] = Entry(kNone, kGround);
  for (int b = 0; b < 0x20; ++b)
    if (ActedControl(b)) g[b] = Entry(kExecute, kGround);
  g[0x1B] = Entry(kEnterEscape, kEscape);

  Row& e = t[kEscape];
  FillSequenceCommon(e, kEscape);
  Fill(e, 0x20, 0x2F, Entry(kCollect, kEscIntermediate));
  Fill(e, 0x30, 0x7E, Entry(kEscDispatch, kGround));
  e['['] = Entry(kEnterCsi, kCsiEntry);

  Row& ei = t[kEscIntermediate];
  FillSequenceCommon(ei, kEscIntermediate);
  Fill(ei, 0x20, 0x2F, Entry(kCollect, kEscIntermediate));
  Fill(ei, 0x30, 0x7E, Entry(kNone, kGround));

  Row& ce = t[kCsiEntry];
  FillSequenceCommon(ce, kCsiEntry);
  Fill(ce, 0x20, 0x2F, Entry(kCollect, kCsiIntermediate));
  Fill(ce, 0x30, 0x39, Entry(kDigit, kCsiParam));
  ce[':'] = Entry(kNone, kCsiIgnore);
  ce[';'] = Entry(kSeparator, kCsiParam);
  Fill(ce, 0x3C, 0x3F, Entry(kPrivate, kCsiParam));
  Fill(ce, 0x40, 0x7E, Entry(kCsiDispatch, kGround));

  Row& cp = t[kCsiParam];
  FillSequenceCommon(cp, kCsiParam);
  Fill(cp, 0x20, 0x2F, Entry(kCollect, kCsiIntermediate));
  Fill(cp, 0x30, 0x39, Entry(kDigit, kCsiParam));
  cp[':'] = Entry(kNone, kCsiIgnore);
  cp[';'] = Entry(kSeparator, kCsiParam);
  Fill(cp, 0x3C, 0x3F, Entry(kNone, kCsiIgnore));  // a marker after the start
  Fill(cp, 0x40, 0x7E, Entry(kCsiDispatch, kGround));

  Row& ci = t[kCsiIntermediate];
  FillSequenceCommon(ci, kCsiIntermediate);
  Fill(ci, 0x20, 0x2F, Entry(kCollect, kCsiIntermediate));
  Fill(ci, 0x30, 0x3F, Entry(kNone, kCsiIgnore));
  Fill(ci, 0x40, 0x7E, Entry(kCsiDispatch, kGround));

  Row& cg = t[kCsiIgnore];
  FillSequenceCommon(cg, kCsiIgnore);
  Fill(cg, 0x20, 0x3F, Entry(kNone, kCsiIgnore));
  Fill(cg, 0x40, 0x7E, Entry(kNone, kGround));

  // Notes are printable ASCII ended by SO; anything else ends the music
  // and is taken as it comes, so a broken music string loses little text.
  Row& m = t[kMusic];
  Fill(m, 0x00, 0xFF, Entry(kReprocess, kGround));
  Fill(m, 0x20, 0x7E, Entry(kNone, kMusic));
  m[0x0E] = Entry(kNone, kGround);
  return t;
}

constexpr std::array<Row, kStateCount> kTable = BuildTable();

constexpr Action ActionOf(uint8_t entry) { return static_cast<Action>(entry & 0x0F); }
constexpr State NextOf(uint8_t entry) { return static_cast<State>(entry >> 4); }

// ANSI colour order (red first) to the PC's (blue first); the map is its own inverse.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void AnsiInterpreter::Feed(Screen& screen, std::string_view bytes) {
  if (screen.Attr() != lastAttr_) AdoptAttr(screen.Attr());

  size_t runStart = 0;
  bool inRun = false;
  auto flush = [&](size_t end) {
    if (inRun) screen.Write(bytes.substr(runStart, end - runStart));
    inRun = false;
  };

  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    uint8_t entry = kTable[state_][b];
    if (ActionOf(entry) == kReprocess) entry = kTable[kGround][b];
    if (ActionOf(entry) == kPrint) {
      state_ = kGround;
      if (!inRun) {
        runStart = i;
        inRun = true;
      }
      continue;
    }
    flush(i);
    state_ = NextOf(entry);
    switch (ActionOf(entry)) {
      case kExecute:
        Execute(screen, b);
        break;
      case kEnterEscape:
        private_ = intermediate_ = false;
        break;
      case kEnterCsi:
        std::fill(std::begin(params_), std::end(params_), uint16_t{0});
        paramCount_ = 0;
        private_ = intermediate_ = false;
        break;
      case kDigit: {
        if (paramCount_ == 0) paramCount_ = 1;
        if (paramCount_ <= kMaxParams) {
          uint16_t& p = params_[paramCount_ - 1];
          p = static_cast<uint16_t>(std::min(p * 10 + (b - '0'), kMaxParamValue));
        }
        break;
      }
      case kSeparator:
        if (paramCount_ == 0) paramCount_ = 1;  // the empty first parameter
        if (paramCount_ <= kMaxParams) ++paramCount_;
        break;
      case kPrivate:
        private_ = true;
        break;
      case kCollect:
        intermediate_ = true;
        break;
      case kCsiDispatch:
        DispatchCsi(screen, b);
        break;
      case kEscDispatch:
        if (!intermediate_) DispatchEscape(screen, b);
        break;
      default:
        break;
    }
  }
  flush(bytes.size());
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

int AnsiInterpreter::Param(int i, int fallback) const {
  if (i >= paramCount_ || i >= kMaxParams || params_[i] == 0) return fallback;
  return params_[i];
}

void AnsiInterpreter::Move(Screen& screen, int row, int col) {
  screen.Locate(std::clamp(row, 1, Screen::kRows), std::clamp(col, 1, Screen::kCols));
}

void AnsiInterpreter::DispatchCsi(Screen& screen, uint8_t final) {
  if (private_ || intermediate_) return;  // no such sequence on a PC's driver
  const int row = screen.CursorRow(), col = screen.CursorCol();
  switch (final) {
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
      SelectGraphics(screen);
      break;
    case 's':
      savedRow_ = row;
      savedCol_ = col;
      break;
    case 'u':
      Move(screen, savedRow_, savedCol_);
      break;
    case 'M':
      if (paramCount_ == 0) state_ = kMusic;
      break;
    default:  // ESC[6n among them: nobody local asks where the cursor is
      break;
  }
}

void AnsiInterpreter::DispatchEscape(Screen& screen, uint8_t final) {
  if (final == '7') {
    savedRow_ = screen.CursorRow();
    savedCol_ = screen.CursorCol();
  } else if (final == '8') {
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

void AnsiInterpreter::SelectGraphics(Screen& screen) {
  const int count = paramCount_ == 0 ? 1 : std::min(paramCount_, kMaxParams);
  for (int i = 0; i < count; ++i) {
    const int v = params_[i];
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
      fg_ = kAnsiToPc[v - 30];
    } else if (v == 39) {
      fg_ = 7;
    } else if (v >= 40 && v <= 47) {
      bg_ = kAnsiToPc[v - 40];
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
