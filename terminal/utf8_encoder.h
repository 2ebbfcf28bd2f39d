// The door's code page 437 output as a UTF-8 terminal must get it: every byte
// the door means as a character goes out as its Unicode character (128-255 as
// code page 437; 1-31 and 127 as the PC's glyphs, byte 21 = U+00A7), the bytes
// a PC's ANSI driver acts on stay controls: NUL, BEL, BS, TAB, LF, FF, CR and
// ESC with its whole sequence. Sequences are cut by the one escape parser, so
// the caller's terminal gets exactly the sequences the local screen acts on: a
// sequence goes out whole once its final byte has come (it may span calls), a
// broken or cancelled one (CAN, SUB, a byte of 128 or above) goes out not at
// all, and ANSI music (ESC [ M, its notes, SO), which a UTF-8 terminal would
// take as "delete line" and text, is left out as the local screen leaves it.
#pragma once

#include <string>
#include <string_view>

#include "terminal/escape_parser.h"

namespace terminal {

class Utf8Encoder {
 public:
  std::string Encode(std::string_view doorBytes);
  void Reset();

 private:
  class Sink;
  EscapeParser parser_{kPcControls};
  bool music_ = false;
};

}  // namespace terminal
