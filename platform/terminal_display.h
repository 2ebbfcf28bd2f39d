// The local console painted on the sysop's terminal: each Show sends, in one
// write, only what differs from the frame painted last (cells, the cursor's
// place and visibility) and then the bells rung since; the first paint, a
// paint after Resume and one after a size change repaint everything. Code
// page 437 is shown as UTF-8 glyphs, PC attributes as SGR (bright colours as
// 90-97, blink as 5). The 80 x 25 screen stands in the top-left corner of a
// larger terminal; a smaller one shows a single line saying so. Nothing is
// painted while the terminal is suspended. The write never waits: what the
// terminal cannot take now is dropped and the next paint is a full one
// (the model is never changed by a failed paint).
#pragma once

#include <cstdint>
#include <string>

#include "platform/local_terminal.h"
#include "terminal/console.h"
#include "terminal/screen.h"
#include "terminal/viewer_frame.h"

namespace platform {

class TerminalDisplay : public terminal::Display {
 public:
  // The terminal must outlive the display.
  explicit TerminalDisplay(LocalTerminal& terminal) : terminal_(terminal) {}

  void Show(const terminal::Screen& screen, uint64_t bells) override;

 private:
  LocalTerminal& terminal_;
  terminal::ViewerFrame frame_;
  bool cut_ = false;  // the last write was cut short, maybe inside a sequence
  int rows_ = 0, cols_ = 0;
  unsigned generation_ = 0;
};

}  // namespace platform
