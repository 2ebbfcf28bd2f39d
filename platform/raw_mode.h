// Raw mode on a termios value, for the serial line, the sysop's terminal and
// the call terminal: no echo, no line editing, no signals from keys, no input
// translation, no XON/XOFF on output, reads that return at once (VMIN 0,
// VTIME 0). Pure: it changes the value only; the caller applies it, and keeps
// the value found for giving back.
#pragma once

#include <termios.h>

namespace platform {

// What MakeRaw leaves as found; otherwise it is cfmakeraw's.
enum RawKeep : unsigned {
  kRawKeepNothing = 0,
  kRawKeepFraming = 1u << 0,  // CSIZE and PARENB (else 8 bits, no parity): a serial line's 7E1
  kRawKeepOutput = 1u << 1,   // OPOST and its translations
  kRawKeepBreak = 1u << 2,    // IGNBRK
};

void MakeRaw(termios& t, unsigned keep = kRawKeepNothing);

}  // namespace platform
