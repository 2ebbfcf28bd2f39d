// The two press-Enter pauses on row 23 and the paged display of a text file,
// plain lines through DisplayText, ANSI lines sent as they are and
// interpreted on the local console. A missing file gets "File not found!";
// one that exists but cannot be read is a run-time error for the trap.
#include <string>
#include <vector>

#include "door/door.h"
#include "door/text_case.h"
#include "platform/file_operations.h"
#include "platform/file_reading.h"

namespace door {
namespace {

constexpr int kPageLines = 21;

bool HasEsc(const std::string& s, size_t from, size_t count) {
  return s.find('\x1b', from) < from + count;
}

}  // namespace

void Door::PressEnter() {
  NewLines(1);
  DisplayText(std::string(27, ' ') + "Press <", 12, 0, 0, 0, 23, 1, 0, 0, 0);
  DisplayText("ENTER", 15, 0, 1, 0, 0, 0, 0, 0, 0);
  DisplayText("> to Continue", 12, 0, 0, 0, 0, 0, 0, 0, 0);
  state.PauseInput = 1;
  GetInput(1);
  DisplayText(std::string(55, ' '), 12, 0, 0, 0, 23, 1, 0, 0, 0);
}

void Door::PressEnterOrExit() {
  NewLines(1);
  DisplayText(std::string(20, ' ') + "Press <", 12, 0, 0, 0, 23, 1, 0, 0, 0);
  DisplayText("ENTER", 15, 0, 1, 0, 0, 0, 0, 0, 0);
  DisplayText("> to Continue or <", 12, 0, 0, 0, 0, 0, 0, 0, 0);
  DisplayText("E", 15, 0, 1, 0, 0, 0, 0, 0, 0);
  DisplayText("> to Exit", 12, 0, 0, 0, 0, 0, 0, 0, 0);
  GetInput(1);
  DisplayText(std::string(65, ' '), 12, 0, 0, 0, 23, 1, 0, 1, 0);
}

void Door::DisplayFile(const std::string& fileName) {
  DoorState& s = state;
  const std::string name = Trim(fileName);
  if (name.empty() || !platform::FileExists(name)) {
    NewLines(1);
    DisplayText("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
    DelaySeconds(2);
    return;
  }

  ClearScreen();
  int count = 1;
  bool joined = false;  // the previous line ended in a sequence
  const std::vector<std::string> lines = platform::ReadTextLines(name);
  for (const std::string& line : lines) {
    // An art file's line starts or ends in a sequence; where it ends in one,
    // the next line continues it on the caller's screen, and so locally: the
    // local cursor is placed only where the caller's line breaks.
    const size_t tailFrom = line.size() > 7 ? line.size() - 7 : 0;
    const bool escAtEnd = HasEsc(line, tailFrom, 7);
    if (HasEsc(line, 0, 5) || escAtEnd) {
      if (s.LocalDisplay == -1) {
        terminal::Screen& scr = screen();
        if (!joined && s.CurRow >= scr.WindowTop() && s.CurRow <= scr.WindowBottom())
          scr.Locate(s.CurRow, s.CurCol);
        p_.console.WriteAnsi(line);
      }
      joined = escAtEnd;
      SendToCaller(line + '\0');
      if (!escAtEnd) {
        s.CurRow = static_cast<int16_t>(s.CurRow + 1);
        s.CurCol = 1;
        SendToCaller(s.CrLf);
        ++count;
      }
    } else {
      DisplayText(line, 15, 0, 0, 0, s.CurRow, s.CurCol, 1, 0, 0);
      joined = false;
      ++count;
    }
    if (count > kPageLines) {
      PressEnterOrExit();
      if (UpperCase(s.InputText) == "E") break;
      count = 1;
      joined = false;
      ClearScreen();
    }
  }
}

}  // namespace door
