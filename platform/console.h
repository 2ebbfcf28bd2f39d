// The sysop's local console: the Screen model plus an optional Display that
// paints it on the sysop's terminal. Headless (no Display) keeps the model
// and paints nothing. Painting happens only in Present, which the door calls
// before it waits, so a burst of output costs one terminal write.
#pragma once

#include <memory>
#include <string_view>

#include "terminal/screen.h"

namespace terminal {
class AnsiInterpreter;
}

namespace platform {

class Display {
 public:
  virtual ~Display() = default;
  // Paints what changed since the last frame (all of it after a resize).
  virtual void Paint(const terminal::Screen& screen) = 0;
  virtual void Bell() = 0;
};

}  // namespace platform

namespace terminal {
class AnsiInterpreter;
}

namespace platform {

class Console {
 public:
  explicit Console(std::unique_ptr<Display> display = nullptr);
  ~Console();

  terminal::Screen& screen() { return screen_; }
  const terminal::Screen& screen() const { return screen_; }

  // Bytes through the ANSI interpreter of displayed files (colours, cursor
  // places and moves, erase, save/restore), as a PC's ANSI driver does.
  void WriteAnsi(std::string_view bytes);
  void Bell();
  void Present();
  bool Headless() const { return display_ == nullptr; }

 private:
  terminal::Screen screen_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<terminal::AnsiInterpreter> ansi_;
};

}  // namespace platform
