#include "platform/terminal_display.h"

#include "terminal/render_diff.h"

namespace platform {

using terminal::RenderDiff;
using terminal::Screen;

void TerminalDisplay::Show(const Screen& screen, uint64_t bells) {
  const uint64_t rung = bells - bells_;
  bells_ = bells;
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

  // CAN ends whatever sequence a cut write left the terminal inside.
  std::string out = cut_ ? "\x18" : "";
  Shown now = Shown::kFrame;
  if (rows < Screen::kRows || cols < Screen::kCols) {
    if (shown_ != Shown::kMessage) out += RenderDiff(nullptr, screen, rows, cols);
    now = Shown::kMessage;
  } else {
    out += RenderDiff(shown_ == Shown::kFrame ? &last_ : nullptr, screen, rows, cols);
    last_ = screen;
  }
  out.append(rung > 8 ? 8 : rung, '\a');  // a burst of rings is one short burst
  if (out.empty()) return;
  cut_ = !terminal_.WriteNow(out);
  shown_ = cut_ ? Shown::kUnknown : now;
}

}  // namespace platform
