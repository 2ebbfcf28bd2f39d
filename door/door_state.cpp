/*
 * Builds escape sequences and key codes in a fixed order, since later sequences reuse earlier
 * ones.
 */
#include "door/door_state.h"

#include "terminal/keys.h"

namespace door {

void BuildFixedStrings(DoorState& s) {
  s.CrLf = "\r\n";
  s.EscChar = "\x1b";
  s.ResetSeq = s.EscChar + "[1;37;40m";
  // The colours go first because terminals commonly erase to the current background.
  s.ClearSeq = s.ResetSeq + s.EscChar + "[2J";
  s.KeyUp = terminal::ExtendedKey(terminal::scan::kUp);
  s.KeyDown = terminal::ExtendedKey(terminal::scan::kDown);
  s.KeyLeft = terminal::ExtendedKey(terminal::scan::kLeft);
  s.KeyRight = terminal::ExtendedKey(terminal::scan::kRight);
}

}  // namespace door
