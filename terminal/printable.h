// Text from elsewhere (a command-line argument, a caller's name, a node's
// notice) made safe to print on a terminal: every control character, C0,
// DEL and C1 alike, and every byte that is not part of valid UTF-8 is shown
// in a visible form instead of being sent, so no escape sequence, title
// write or clipboard write can reach the terminal through it. Printable
// UTF-8 passes unchanged. Pure.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// C0 and DEL as caret forms (ESC is ^[, DEL ^?), a C1 character or a byte
// outside valid UTF-8 as \xNN per byte.
std::string PrintableText(std::string_view text);

}  // namespace terminal
