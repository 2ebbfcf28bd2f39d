#include "platform/terminal_display.h"

namespace platform {

using terminal::Screen;

void TerminalDisplay::Show(const Screen& screen, uint64_t bells) {
  if (terminal_.Suspended()) {  // the sysop's shell has the terminal
    frame_.SkipBells(bells);
    return;
  }
  int rows = Screen::kRows, cols = Screen::kCols;
  if (!terminal_.Size(rows, cols)) {
    rows = Screen::kRows;  // size unknown: assume the PC's screen
    cols = Screen::kCols;
  }
  if (rows != rows_ || cols != cols_ || generation_ != terminal_.Generation()) frame_.Forget();
  rows_ = rows;
  cols_ = cols;
  generation_ = terminal_.Generation();

  // CAN ends whatever sequence a cut write left the terminal inside.
  std::string out = cut_ ? "\x18" : "";
  out += frame_.Next(screen, bells, rows, cols);
  if (out.empty()) return;
  cut_ = !terminal_.WriteNow(out);
  if (cut_) frame_.Forget();
}

}  // namespace platform
