// The local console painted on the sysop's terminal: each Paint sends, in one
// write, only what differs from the frame painted last (cells, the cursor's
// place and visibility); the first paint, a paint after Resume and one after
// a size change repaint everything. Code page 437 is shown as UTF-8 glyphs,
// PC attributes as SGR (bright colours as 90-97, blink as 5). The 80 x 25
// screen stands in the top-left corner of a larger terminal; a smaller one
// shows a single line saying so. Nothing is painted while the terminal is
// suspended. A failed write leaves the model as it was (the next full paint
// shows it).
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/local_terminal.h"
#include "terminal/screen.h"

namespace platform {

class TerminalDisplay : public Display {
 public:
  // The terminal must outlive the display.
  explicit TerminalDisplay(LocalTerminal& terminal) : terminal_(terminal) {}

  void Paint(const terminal::Screen& screen) override;
  void Bell() override;

 private:
  enum class Shown { kUnknown, kMessage, kFrame };

  LocalTerminal& terminal_;
  Shown shown_ = Shown::kUnknown;
  terminal::Screen last_;
  int rows_ = 0, cols_ = 0;
  unsigned generation_ = 0;
};

}  // namespace platform
