#include "door/door_state.h"

namespace door {

void BuildFixedStrings(DoorState& s) {
  s.CrLf = "\r\n";
  s.EscChar = "\x1b";
  s.ResetSeq = s.EscChar + "[1;37;40m";
  s.ClearSeq = s.ResetSeq + s.EscChar + "[2J";
  s.KeyUp = std::string("\0\x48", 2);
  s.KeyDown = std::string("\0\x50", 2);
  s.KeyLeft = std::string("\0\x4b", 2);
  s.KeyRight = std::string("\0\x4d", 2);
}

}  // namespace door
