#include "terminal/render_diff.h"

#include <cstring>

#include "terminal/colours.h"
#include "terminal/cp437.h"
#include "terminal/decimal.h"

namespace terminal {
namespace {

// Unchanged cells between two changed ones on a row are rewritten when that
// is shorter than a cursor move.
constexpr int kMaxGap = 4;

class Painter {
 public:
  explicit Painter(std::string& out) : out_(out) {}

  void MoveTo(int row, int col) {
    if (row == row_ && col == col_) return;
    out_ += "\x1b[";
    AppendDecimal(out_, row);
    out_ += ';';
    AppendDecimal(out_, col);
    out_ += 'H';
    row_ = row;
    col_ = col;
  }

  void Put(Cell cell) {
    if (cell.attr != pen_) Pen(cell.attr);
    AppendCp437AsUtf8(out_, cell.ch);
    // After the last column a terminal waits to wrap: the place is unknown.
    col_ = col_ >= Screen::kCols ? 0 : col_ + 1;
  }

 private:
  // A full rendition each time, so nothing of the previous one lingers and
  // the terminal's own default colours never show through.
  void Pen(uint8_t attr) {
    out_ += "\x1b[0;";
    if (attr & 0x80) out_ += "5;";
    const int fg = attr & 0x0F;
    AppendDecimal(out_, (fg & 8 ? 90 : 30) + PcToAnsiColour(fg));
    out_ += ';';
    AppendDecimal(out_, 40 + PcToAnsiColour(attr >> 4));
    out_ += 'm';
    pen_ = attr;
  }

  std::string& out_;
  int row_ = 0, col_ = 0;  // 0: unknown
  int pen_ = -1;           // -1: unknown
};

std::string TooSmall(int rows, int cols) {
  std::string line = "The door needs an 80 x 25 terminal; this one is " + std::to_string(cols) +
                     " x " + std::to_string(rows) + ".";
  if (cols > 0 && line.size() > static_cast<size_t>(cols)) line.resize(static_cast<size_t>(cols));
  return "\x1b[0m\x1b[?25l\x1b[2J\x1b[1;1H" + line;
}

}  // namespace

std::string RenderDiff(const Screen* previous, const Screen& next, int termRows, int termCols) {
  if (termRows < Screen::kRows || termCols < Screen::kCols) return TooSmall(termRows, termCols);

  std::string out;
  Painter paint(out);
  const bool full = previous == nullptr;
  bool cursorHidden = full;  // hidden while cells change, against flicker
  if (full) out += "\x1b[0m\x1b[?25l\x1b[2J";
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Cell* now = next.RowCells(r);
    const Cell* was = full ? nullptr : previous->RowCells(r);
    // Most rows of a frame are as they were (a cell is two bytes, no padding).
    if (!full && std::memcmp(now, was, Screen::kCols * sizeof(Cell)) == 0) continue;
    auto changed = [&](int col) { return full || !(was[col - 1] == now[col - 1]); };
    int c = 1;
    while (c <= Screen::kCols) {
      if (!changed(c)) {
        ++c;
        continue;
      }
      int end = c;
      for (int k = c + 1; k <= Screen::kCols && k - end <= kMaxGap; ++k)
        if (changed(k)) end = k;
      if (!cursorHidden) {
        out += "\x1b[?25l";
        cursorHidden = true;
      }
      paint.MoveTo(r, c);
      for (int k = c; k <= end; ++k) paint.Put(now[k - 1]);
      c = end + 1;
    }
  }

  const bool wasVisible = !cursorHidden && previous->CursorVisible();
  const bool samePlace = !full && previous->CursorRow() == next.CursorRow() &&
                         previous->CursorCol() == next.CursorCol();
  if (next.CursorVisible()) {
    // Painting moved the terminal's cursor; otherwise it stands where the last frame left it.
    if (cursorHidden || !samePlace || !previous->CursorVisible()) {
      if (cursorHidden || !samePlace) paint.MoveTo(next.CursorRow(), next.CursorCol());
      if (!wasVisible) out += "\x1b[?25h";
    }
  } else if (wasVisible) {
    out += "\x1b[?25l";
  }
  return out;
}

}  // namespace terminal
