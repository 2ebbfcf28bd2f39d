#include "terminal/console.h"

#include <algorithm>

#include "terminal/ansi_interpreter.h"

namespace terminal {

Console::Console(std::unique_ptr<Display> display)
    : own_(std::move(display)), ansi_(std::make_unique<AnsiInterpreter>()) {
  if (own_) viewers_.push_back(own_.get());
  ansi_->SetBell([this] { Bell(); });  // a BEL in a displayed file rings locally too
}

Console::~Console() = default;

void Console::WriteAnsi(std::string_view bytes) { ansi_->Feed(screen_, bytes); }

void Console::Present() {
  // A copy: a viewer that fails may leave the list while it is shown. On the
  // stack for the few viewers a node has, as this runs every race frame.
  constexpr size_t kOnStack = 8;
  Display* onStack[kOnStack];
  std::vector<Display*> more;
  Display* const* now = onStack;
  const size_t count = viewers_.size();
  if (count <= kOnStack) {
    std::copy(viewers_.begin(), viewers_.end(), onStack);
  } else {
    more = viewers_;
    now = more.data();
  }
  for (size_t i = 0; i < count; ++i)
    if (std::find(viewers_.begin(), viewers_.end(), now[i]) != viewers_.end()) now[i]->Show(screen_, bells_);
}

void Console::Attach(Display* viewer) {
  if (std::find(viewers_.begin(), viewers_.end(), viewer) == viewers_.end()) viewers_.push_back(viewer);
}

void Console::Detach(Display* viewer) { std::erase(viewers_, viewer); }

}  // namespace terminal
