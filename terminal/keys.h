// The door's key codes for the PC's extended keys: byte 0 and the key's PC
// scan code, as a PC keyboard gives them. One table for the key decoder, the
// door's sysop keys and arrows, and the console server.
#pragma once

#include <string>

namespace terminal {

namespace scan {
inline constexpr int kCtrlAt = 3, kShiftTab = 15;
inline constexpr int kAltX = 45, kAltN = 49;
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67,
                     kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
inline constexpr int kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

// Byte 0 followed by the scan code.
std::string ExtendedKey(int scanCode);
// The scan code of an extended key's code; 0 for any other key.
int ScanCodeOf(const std::string& key);

}  // namespace terminal
