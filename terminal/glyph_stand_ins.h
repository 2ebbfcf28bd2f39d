// For a caller whose terminal (or a host translating in front of it) takes
// every byte below 32 as a control: the PC glyphs the door sends as
// characters (1-31 but the controls a PC's ANSI driver acts on, NUL, BEL,
// BS, TAB, LF, FF, CR, ESC) are replaced by a code page 437 character every
// such terminal shows and that says the same (the horse, 21, is the Omega of
// a horseshoe; the arrows are ^ v < >). Every other byte goes out as it
// came: escape sequences and ANSI music are cut by the one escape parser, so
// a byte inside them, which the local screen does not show, is never
// replaced. Pure: bytes in, bytes out; a sequence may span calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/escape_parser.h"

namespace terminal {

// The stand-in for a byte; the byte itself where it needs none.
uint8_t GlyphStandIn(uint8_t byte);

class GlyphStandIns {
 public:
  std::string Encode(std::string_view doorBytes);
  void Reset();

 private:
  class Sink;
  EscapeParser parser_{kPcControls};
  bool music_ = false;
};

}  // namespace terminal
