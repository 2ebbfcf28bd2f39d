// DrawFrame and DrawLine: boxes and lines of code page 437 line characters,
// every piece through DisplayText so both screens get it at the same place.
#include <string>

#include "door/door.h"
#include "door/text_case.h"

namespace door {
namespace {

struct FrameChars {
  char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, titleLeft, titleRight;
};

// Styles 1-4; any other style draws single lines, so a wrong style still
// shows a box.
FrameChars FrameStyle(int style) {
  switch (style) {
    case 2: return {'\xC9', '\xBB', '\xC8', '\xBC', '\xBA', '\xCD', '\xB5', '\xC6'};
    case 3: return {'\xD6', '\xB7', '\xD3', '\xBD', '\xBA', '\xC4', '\xB4', '\xC3'};
    case 4: return {'\xD5', '\xB8', '\xD4', '\xBE', '\xB3', '\xCD', '\xB5', '\xC6'};
    default: return {'\xDA', '\xBF', '\xC0', '\xD9', '\xB3', '\xC4', '\xB4', '\xC3'};
  }
}

struct LineChars {
  char horizontal, leftEnd, rightEnd, vertical, topEnd, bottomEnd;
};

LineChars LineStyle(int endStyle, int lineStyle) {
  if (endStyle == 0 && lineStyle == 1) return {'\xC4', 0, 0, '\xB3', 0, 0};
  if (endStyle == 0 && lineStyle == 2) return {'\xCD', 0, 0, '\xBA', 0, 0};
  if (endStyle == 1 && lineStyle == 2) return {'\xCD', '\xC6', '\xB5', '\xBA', '\xD2', '\xD0'};
  if (endStyle == 2 && lineStyle == 1) return {'\xC4', '\xC7', '\xB6', '\xB3', '\xD1', '\xCF'};
  if (endStyle == 2 && lineStyle == 2) return {'\xCD', '\xCC', '\xB9', '\xBA', '\xCB', '\xCA'};
  return {'\xC4', '\xC3', '\xB4', '\xB3', '\xC2', '\xC1'};
}

std::string Repeat(int count, char c) { return count > 0 ? std::string(count, c) : std::string(); }

}  // namespace

void Door::DrawFrame(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
                     int16_t borderFg, int16_t borderBg, int16_t fillFg, int16_t fillBg,
                     int16_t fillChar, int16_t shadow, std::string title) {
  const FrameChars f = FrameStyle(style);
  const int width = right - left - 1;
  const bool filling = fillFg != 0 || fillBg != 0;
  const terminal::Screen& scr = screen();

  // The shadow repeats, darkened, what the local screen shows in the cells
  // it covers; the colour of the last cell read carries on to later rows.
  int shadowFg = 8;
  auto shadowCells = [&](int row, int firstCol, int lastCol) {
    std::string text;
    for (int col = firstCol; col <= lastCol; ++col) {
      if (col > terminal::Screen::kCols || row > terminal::Screen::kRows) continue;
      terminal::Cell cell = scr.Read(row, col);
      text += static_cast<char>(cell.ch);
      shadowFg = (cell.attr & 0x0F) - 8;
      if (shadowFg < 1) shadowFg = 8;
    }
    ShowText(text, {.fg = shadowFg, .row = row, .col = firstCol});
  };

  // A title too wide for the edge is cut so that the edge keeps its width;
  // an edge without room for the joints gets none.
  const int room = width - 4;
  if (room < 1) title.clear();
  else if (room < static_cast<int>(title.size())) title.resize(static_cast<size_t>(room));
  if (title.empty()) {
    ShowText(f.topLeft + Repeat(width, f.horizontal) + f.topRight, {.fg = borderFg, .bg = borderBg, .row = top, .col = left});
  } else {
    const std::string joint =
        std::string(1, f.titleLeft) + " " + title + " " + std::string(1, f.titleRight);
    const int spare = width - static_cast<int>(joint.size());
    const int n = spare / 2;
    ShowText(f.topLeft + Repeat(n, f.horizontal) + joint, {.fg = borderFg, .bg = borderBg, .row = top, .col = left});
    ShowText(Repeat(n + spare % 2, f.horizontal) + f.topRight, {.fg = borderFg, .bg = borderBg});
  }

  for (int row = top + 1; row <= bottom - 1; ++row) {
    const auto r = static_cast<int16_t>(row);
    ShowText(std::string(1, f.vertical), {.fg = borderFg, .bg = borderBg, .row = r, .col = left});
    if (filling)
      ShowText(Repeat(width, static_cast<char>(fillChar)), {.fg = fillFg, .bg = fillBg});
    ShowText(std::string(1, f.vertical), {.fg = borderFg, .bg = borderBg, .row = r, .col = right});
    if (shadow != 0) shadowCells(row, right + 1, right + 2);
  }

  ShowText(f.bottomLeft + Repeat(width, f.horizontal) + f.bottomRight, {.fg = borderFg, .bg = borderBg, .row = bottom, .col = left});
  if (shadow != 0) {
    shadowCells(bottom, right + 1, right + 2);
    shadowCells(bottom + 1, left + 2, right + 2);
  }

  if (filling) {
    int fg = (fillFg >= 0 && fillFg <= 15) ? fillFg : 7;
    int bg = (fillBg >= 0 && fillBg <= 7) ? fillBg : 0;
    screen().SetColor(fg, bg);
  }
}

void Door::DrawLine(int16_t row, int16_t column, int16_t length, std::string direction,
                    int16_t endStyle, int16_t lineStyle, int16_t endFg, int16_t endBg,
                    int16_t lineFg, int16_t lineBg) {
  DoorState& s = state;
  const int16_t savedRow = s.CurRow;
  const int16_t savedCol = s.CurCol;
  if (row < 1) row = 1;
  if (row > 22) row = 22;
  if (column < 1) column = 1;
  if (column > 79) column = 79;
  direction = UpperCase(std::move(direction));
  const LineChars c = LineStyle(endStyle, lineStyle);
  const bool ends = endStyle != 0;

  if (direction == "H") {
    if (length > 80) length = 80;
    if (!ends || length == 1) {
      // One cell has no room for two end pieces: it gets the line character.
      if (length >= 1)
        ShowText(Repeat(length, c.horizontal), {.fg = lineFg, .bg = lineBg, .row = row, .col = column});
    } else if (length >= 2) {
      ShowText(std::string(1, c.leftEnd), {.fg = endFg, .bg = endBg, .row = row, .col = column});
      ShowText(Repeat(length - 2, c.horizontal), {.fg = lineFg, .bg = lineBg});
      ShowText(std::string(1, c.rightEnd), {.fg = endFg, .bg = endBg});
    }
  } else if (direction == "V") {
    if (length > 23) length = 23;
    const std::string bar(1, c.vertical);
    if (!ends) {
      for (int k = 1; k <= length; ++k)
        ShowText(bar, {.fg = lineFg, .bg = lineBg, .row = row + k - 1, .col = column});
    } else if (length >= 1) {
      ShowText(std::string(1, c.topEnd), {.fg = endFg, .bg = endBg, .row = row, .col = column});
      for (int k = 1; k <= length - 1; ++k)
        ShowText(bar, {.fg = lineFg, .bg = lineBg, .row = row + k, .col = column});
      ShowText(std::string(1, c.bottomEnd), {.fg = endFg, .bg = endBg, .row = row + length, .col = column});
    }
  } else {
    NewLines(1);
    ShowText("Invalid Direction! Must be H or V string variable.", {.fg = 12, .newLine = true, .centre = true, .blink = true});
  }

  ShowText("", {.fg = 15, .row = savedRow, .col = savedCol});
}

}  // namespace door
