#include "platform/terminal_display.h"

#include "terminal/render_diff.h"

namespace platform {

using terminal::RenderDiff;
using terminal::Screen;

void TerminalDisplay::Paint(const Screen& screen) {
  if (terminal_.Suspended()) return;  // the sysop's shell has the terminal
  int rows = Screen::kRows, cols = Screen::kCols;
  if (!terminal_.Size(rows, cols)) {
    rows = Screen::kRows;  // size unknown: assume the PC's screen
    cols = Screen::kCols;
  }
  if (rows != rows_ || cols != cols_ || generation_ != terminal_.Generation()) shown_ = Shown::kUnknown;
  rows_ = rows;
  cols_ = cols;
  generation_ = terminal_.Generation();

  if (rows < Screen::kRows || cols < Screen::kCols) {
    if (shown_ != Shown::kMessage) terminal_.WriteAll(RenderDiff(nullptr, screen, rows, cols));
    shown_ = Shown::kMessage;
    return;
  }
  const std::string frame = RenderDiff(shown_ == Shown::kFrame ? &last_ : nullptr, screen, rows, cols);
  if (!frame.empty()) terminal_.WriteAll(frame);
  last_ = screen;
  shown_ = Shown::kFrame;
}

void TerminalDisplay::Bell() {
  if (!terminal_.Suspended()) terminal_.WriteAll("\a");
}

}  // namespace platform
