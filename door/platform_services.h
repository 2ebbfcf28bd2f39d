// The platform services one door runs on, by reference. main() wires the
// Linux ones; tests wire fakes.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/line_transport.h"
#include "platform/random.h"
#include "platform/serial_line.h"
#include "platform/shell.h"
#include "platform/waiter.h"
#include "terminal/console.h"

namespace door {

struct PlatformServices {
  platform::SerialLine& line;
  platform::LineTransport& transport;  // the same line's: where it is, how it carries bytes
  terminal::Console& console;
  platform::Keyboard& keyboard;
  platform::Clock& clock;
  platform::Waiter& waiter;
  platform::Shell& shell;
  platform::Random& random;
  std::string commandLine;  // the whole argument text of the process
};

}  // namespace door
