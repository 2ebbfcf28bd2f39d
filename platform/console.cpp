#include "platform/console.h"

#include "terminal/ansi_interpreter.h"

namespace platform {

Console::Console(std::unique_ptr<Display> display)
    : display_(std::move(display)), ansi_(std::make_unique<terminal::AnsiInterpreter>()) {
  ansi_->SetBell([this] { Bell(); });  // a BEL in a displayed file rings locally too
}

Console::~Console() = default;

void Console::WriteAnsi(std::string_view bytes) { ansi_->Feed(screen_, bytes); }

void Console::Bell() {
  if (display_) display_->Bell();
}

void Console::Present() {
  if (display_) display_->Paint(screen_);
}

}  // namespace platform
