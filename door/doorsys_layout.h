// DOOR.SYS's 52 lines: what each one is read into and written back from, in
// one table, so the reader and the write-back cannot disagree on a line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "door/door_state.h"

namespace door {

constexpr size_t kDoorSysLines = 52;

// Line n (from 1) as read, trimmed, into the state.
void ReadDoorSysLine(DoorState& s, size_t n, const std::string& v);
// The 52 lines the write-back gives the BBS, without their line ends.
std::vector<std::string> DoorSysLines(const DoorState& s);

}  // namespace door
