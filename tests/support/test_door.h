// A Door on fakes: headless console, fake line, clock, keyboard, waiter,
// shell and random generator. Start() makes it a remote ANSI caller with the
// local display on, as after start-up, without reading any file.
#pragma once

#include <memory>
#include <string>

#include "door/door.h"
#include "terminal/console.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard.h"
#include "tests/support/fake_line.h"
#include "tests/support/fake_services.h"
#include "tests/support/fake_waiter.h"

namespace testing_support {

struct TestDoor {
  FakeClock clock;
  FakeLine line;
  FakeKeyboard keyboard{clock};
  FakeWaiter waiter{clock, line, keyboard};
  FakeShell shell;
  FakeRandom random;
  terminal::Console console;
  door::Door door;

  explicit TestDoor(std::string commandLine = "");

  door::DoorState& s() { return door.state; }
  terminal::Screen& screen() { return console.screen(); }

  // A remote caller on COM1 with ANSI and the local display on, cursor at 1,1.
  void Start(bool ansi = true, bool local = false);
  // Clears what the line recorded so far.
  void ClearSent() {
    line.sent.clear();
    line.sends.clear();
  }
  // The text of a local screen row (code page 437 bytes), trailing blanks kept.
  std::string Row(int row) const;
  // Text of cells [col, col+len) on a row.
  std::string Text(int row, int col, int len) const;
  uint8_t Attr(int row, int col) const { return console.screen().Read(row, col).attr; }
};

// Runs f and reports whether it ended the program (threw door::ProgramEnd).
bool EndsProgram(const std::function<void()>& f);

}  // namespace testing_support
