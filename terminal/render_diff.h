// The pure half of painting the local console: what turns a terminal
// showing one frame into one showing the next, as one string of bytes.
// Only the cells that differ are rewritten (with a short run of unchanged
// ones where that is cheaper than a move), code page 437 as UTF-8 glyphs,
// PC attributes as full SGR renditions (bright colours as 90-97, blink as 5).
// The 80 x 25 screen stands in the top-left corner of a larger terminal; a
// smaller one gets a single line saying so.
#pragma once

#include <string>

#include "terminal/screen.h"

namespace terminal {

// What turns a terminal of termRows x termCols showing `previous` (nullptr:
// unknown, so everything is painted) into one showing `next`.
std::string RenderDiff(const Screen* previous, const Screen& next, int termRows, int termCols);

}  // namespace terminal
