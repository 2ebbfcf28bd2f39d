#include "tests/support/test_door.h"

#include "door/program_end.h"

namespace testing_support {

TestDoor::TestDoor(std::string commandLine)
    : door(door::PlatformServices{line, line, console, keyboard, clock, waiter, shell, random,
                                  std::move(commandLine)}) {}

void TestDoor::Start(bool ansi, bool local) {
  door::BuildFixedStrings(door.state);
  door.state.LocalMode = local ? 1 : 0;
  door.state.LocalDisplay = -1;
  door.state.AnsiMode = ansi ? -1 : 0;
  door.state.ComPort = 1;
  door.state.CurRow = 1;
  door.state.CurCol = 1;
  // An hour on the clock, so the time limit does not end the visit.
  door.state.MinutesAtEntry = 60;
  door.state.StartMinutes = static_cast<int16_t>(clock.Now().MinutesSinceMidnight());
  if (!local) line.Open(1, 8, 0, 0, 2);
  console.screen().SetWindow(1, 23);
}

std::string TestDoor::Row(int row) const { return Text(row, 1, 80); }

std::string TestDoor::Text(int row, int col, int len) const {
  std::string s;
  for (int c = col; c < col + len && c <= 80; ++c)
    s += static_cast<char>(console.screen().Read(row, c).ch);
  return s;
}

bool EndsProgram(const std::function<void()>& f) {
  try {
    f();
  } catch (const door::ProgramEnd&) {
    return true;
  }
  return false;
}

}  // namespace testing_support
