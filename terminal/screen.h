// The local console's model: 80 x 25 cells of a code page 437 byte and a PC
// attribute (foreground bits 0-3, background bits 4-6, blink bit 7), a text
// window that scrolls only its own rows, the cursor and the current colour.
// It does no I/O; a Display paints it. Out-of-range places are passed over
// (the operation has no effect), never an error.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace terminal {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2, "rows are compared as bytes");

// Attribute of foreground 0-31 (16-31 blink) on background 0-7.
uint8_t MakeAttr(int fg, int bg);

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // fg 0-31 (16-31 blinking), bg 0-7; others are masked into range.
  void SetColor(int fg, int bg);
  void SetAttr(uint8_t attr) { attr_ = attr; }
  uint8_t Attr() const { return attr_; }

  // Places the cursor; a place outside the screen is passed over.
  void Locate(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool on) { cursorVisible_ = on; }
  bool CursorVisible() const { return cursorVisible_; }

  // Writes at the cursor in the current colour; after column 80 the next
  // character goes to the next row of the window, scrolling it at its foot.
  void Write(std::string_view text);
  // Column 1 of the next row, scrolling the window at its foot.
  void NewLine();
  void CarriageReturn() { col_ = 1; pendingWrap_ = false; }

  // Rows top..bottom become the text window; the cursor goes to its top row.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }
  // Blanks the window in the current colour; cursor to its top left.
  void ClearWindow();
  // Blanks the whole screen in attr; the window and cursor stay.
  void Fill(uint8_t attr);
  void ScrollWindowUp();

  // Writes text at a place in attr without moving the cursor, clipped at column 80.
  void PutText(int row, int col, std::string_view text, uint8_t attr);
  void PutCell(int row, int col, Cell cell);
  // The cell at a place; a blank grey cell outside the screen.
  Cell Read(int row, int col) const;
  // The kCols cells of row 1-kRows, left to right.
  const Cell* RowCells(int row) const { return &cells_[static_cast<size_t>((row - 1) * kCols)]; }

  bool operator==(const Screen&) const = default;

 private:
  void Advance();

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1, col_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  int top_ = 1, bottom_ = kRows;
  uint8_t attr_ = 0x07;
};

}  // namespace terminal
