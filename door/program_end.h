// Thrown by DoorExit (and the two endings before it can run) once all the
// ending's work is done; caught only in main, which then returns 0. Not a
// std::exception, so no generic handler swallows it.
#pragma once

namespace door {

struct ProgramEnd {};

}  // namespace door
