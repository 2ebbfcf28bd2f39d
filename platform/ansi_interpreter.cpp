#include "platform/ansi_interpreter.h"

namespace platform {

// Placeholder until the table-driven interpreter lands: text only.
void AnsiInterpreter::Feed(Screen& screen, std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\r') screen.CarriageReturn();
    else if (c == '\n') screen.NewLine();
    else if (c != 27) screen.Write(std::string_view(&c, 1));
  }
}

}  // namespace platform
