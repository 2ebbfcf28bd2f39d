#include "terminal/viewer_frame.h"

#include "terminal/render_diff.h"

namespace terminal {

std::string ViewerFrame::Next(const Screen& screen, uint64_t bells, int rows, int cols) {
  std::string out;
  if (rows < Screen::kRows || cols < Screen::kCols) {
    if (shown_ != Shown::kMessage) out = RenderDiff(nullptr, screen, rows, cols);
    shown_ = Shown::kMessage;
  } else {
    out = RenderDiff(shown_ == Shown::kFrame ? &last_ : nullptr, screen, rows, cols);
    last_ = screen;
    shown_ = Shown::kFrame;
  }
  const uint64_t rung = bells - bells_;
  out.append(rung > kMostBells ? kMostBells : rung, '\a');
  bells_ = bells;
  return out;
}

}  // namespace terminal
