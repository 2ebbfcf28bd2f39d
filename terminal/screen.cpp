#include "terminal/screen.h"

#include <algorithm>

namespace terminal {

uint8_t MakeAttr(int fg, int bg) {
  fg &= 31;
  bg &= 7;
  return static_cast<uint8_t>((fg & 15) | (bg << 4) | (fg >= 16 ? 0x80 : 0));
}

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::SetColor(int fg, int bg) { attr_ = MakeAttr(fg, bg); }

void Screen::Locate(int row, int col) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  row_ = row;
  col_ = col;
  pendingWrap_ = false;
}

void Screen::NewLine() {
  pendingWrap_ = false;
  col_ = 1;
  if (row_ == bottom_) {
    ScrollWindowUp();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void Screen::Advance() {
  if (col_ < kCols) {
    ++col_;
  } else {
    pendingWrap_ = true;  // wrap only when the next character comes
  }
}

// A row's worth at a time: the wrap is decided once per row, not per cell.
void Screen::Write(std::string_view text) {
  while (!text.empty()) {
    if (pendingWrap_) NewLine();
    const size_t n = std::min(text.size(), static_cast<size_t>(kCols - col_ + 1));
    Cell* cell = &cells_[(row_ - 1) * kCols + (col_ - 1)];
    for (size_t i = 0; i < n; ++i) cell[i] = Cell{static_cast<uint8_t>(text[i]), attr_};
    text.remove_prefix(n);
    col_ += static_cast<int>(n) - 1;
    Advance();
  }
}

void Screen::SetWindow(int top, int bottom) {
  if (top < 1 || bottom > kRows || top > bottom) return;
  top_ = top;
  bottom_ = bottom;
  Locate(top_, 1);
}

void Screen::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r)
    for (int c = 1; c <= kCols; ++c) cells_[(r - 1) * kCols + (c - 1)] = Cell{' ', attr_};
  Locate(top_, 1);
}

void Screen::Fill(uint8_t attr) { cells_.fill(Cell{' ', attr}); }

void Screen::ScrollWindowUp() {
  auto begin = cells_.begin() + (top_ - 1) * kCols;
  auto end = cells_.begin() + bottom_ * kCols;
  std::copy(begin + kCols, end, begin);
  std::fill(end - kCols, end, Cell{' ', attr_});
}

void Screen::PutText(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kRows || col < 1) return;
  for (char c : text) {
    if (col > kCols) break;
    cells_[(row - 1) * kCols + (col - 1)] = Cell{static_cast<uint8_t>(c), attr};
    ++col;
  }
}

void Screen::PutCell(int row, int col, Cell cell) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[(row - 1) * kCols + (col - 1)] = cell;
}

Cell Screen::Read(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
  return cells_[(row - 1) * kCols + (col - 1)];
}

}  // namespace terminal
