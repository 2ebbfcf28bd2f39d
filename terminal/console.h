// The sysop's local console: the Screen model, a count of the bells rung
// into it, the node's status record, and the viewers that show it (the
// sysop's terminal, consoles attached over the node's socket). Painting
// happens only in Present, which the door calls before it waits: each
// viewer gets the model and the bell count, and shows what changed since
// it last looked, bells after the frame they belong to. A viewer never
// blocks; with no viewer Present costs nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/screen.h"

namespace terminal {

class AnsiInterpreter;

class Display {
 public:
  virtual ~Display() = default;
  // Shows the model: what changed since the last frame (all of it after a
  // resize), then one bell for every ring past the count it last showed.
  virtual void Show(const Screen& screen, uint64_t bells) = 0;
};

// What a list of the running nodes says about this one.
struct NodeStatus {
  int node = 0;  // 0: not known yet
  std::string caller;  // code page 437
  int minutesLeft = 0;
  std::string since;  // "HH:MM" the visit began
  std::string bbs = "";  // a door server's caller: the BBS's tag
};

class Console {
 public:
  // The display, when given, is the first viewer and owned.
  explicit Console(std::unique_ptr<Display> display = nullptr);
  ~Console();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Bytes through the ANSI interpreter of displayed files (colours, cursor
  // places and moves, erase, save/restore), as a PC's ANSI driver does.
  void WriteAnsi(std::string_view bytes);
  void Bell() { ++bells_; }
  uint64_t Bells() const { return bells_; }
  void Present();
  bool Headless() const { return viewers_.empty(); }

  // Viewers not owned; a viewer leaves before it is destroyed.
  void Attach(Display* viewer);
  void Detach(Display* viewer);

  void Publish(const NodeStatus& status) { status_ = status; }
  const NodeStatus& Status() const { return status_; }

 private:
  Screen screen_;
  uint64_t bells_ = 0;
  std::unique_ptr<Display> own_;
  std::vector<Display*> viewers_;
  std::unique_ptr<AnsiInterpreter> ansi_;
  NodeStatus status_;
};

}  // namespace terminal
