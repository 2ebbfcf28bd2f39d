// What one viewer of the console (the sysop's terminal, an attached console)
// was shown last, and the bytes that bring it up to date: the diff against
// its last frame (everything when that is unknown), or on a terminal smaller
// than 80 x 25 the one line saying so, sent once; then the bells rung since
// the last look, a burst of rings as at most eight. Pure: the viewer sends
// the bytes and calls Forget when they did not all arrive.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/screen.h"

namespace terminal {

class ViewerFrame {
 public:
  // The bytes for a viewer of rows x cols to show screen, with bells the
  // console's count of rings so far. Empty when nothing changed.
  std::string Next(const Screen& screen, uint64_t bells, int rows, int cols);
  // The viewer's screen is not known (resized, repainted by another program,
  // a write cut short): the next frame is a whole one.
  void Forget() { shown_ = Shown::kUnknown; }
  // Rings up to bells are not to be sounded (the viewer could not take them).
  void SkipBells(uint64_t bells) { bells_ = bells; }

 private:
  static constexpr uint64_t kMostBells = 8;
  enum class Shown { kUnknown, kMessage, kFrame };
  Shown shown_ = Shown::kUnknown;
  Screen last_;
  uint64_t bells_ = 0;
};

}  // namespace terminal
