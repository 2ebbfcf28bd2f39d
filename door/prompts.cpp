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
  ShowText(std::string(27, ' ') + "Press <", {.fg = 12, .row = 23, .col = 1});
  ShowText("ENTER", {.fg = 15, .blink = true});
  ShowText("> to Continue", {.fg = 12});
  state.PauseInput = 1;
  GetInput(1);
  ShowText(std::string(55, ' '), {.fg = 12, .row = 23, .col = 1});
}

void Door::PressEnterOrExit() {
  NewLines(1);
  ShowText(std::string(20, ' ') + "Press <", {.fg = 12, .row = 23, .col = 1});
  ShowText("ENTER", {.fg = 15, .blink = true});
  ShowText("> to Continue or <", {.fg = 12});
  ShowText("E", {.fg = 15, .blink = true});
  ShowText("> to Exit", {.fg = 12});
  GetInput(1);
  ShowText(std::string(65, ' '), {.fg = 12, .row = 23, .col = 1, .centre = true});
}

void Door::DisplayFile(const std::string& fileName) {
  DoorState& s = state;
  const std::string name = Trim(fileName);
  if (name.empty() || !platform::FileExists(name)) {
    NewLines(1);
    ShowText("File not found!", {.fg = 12, .newLine = true, .centre = true, .beep = true});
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
      ShowText(line, {.fg = 15, .row = s.CurRow, .col = s.CurCol, .newLine = true});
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
