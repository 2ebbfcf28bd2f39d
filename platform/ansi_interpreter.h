// A table-driven interpreter of the ANSI sequences found in BBS art files,
// writing into a Screen with the semantics of a PC's ANSI driver: ESC[2J
// also homes the cursor, SGR 1 brightens the foreground, SGR 5 blinks, text
// wraps at column 80. Unknown or malformed sequences are dropped. State
// (a partial sequence, the saved cursor) carries across calls.
#pragma once

#include <string_view>

#include "platform/screen.h"

namespace platform {

class AnsiInterpreter {
 public:
  void Feed(Screen& screen, std::string_view bytes);

 private:
  // filled in by the implementation
  int state_ = 0;
  int params_[16] = {};
  int paramCount_ = 0;
  bool bold_ = false, blink_ = false;
  int fg_ = 7, bg_ = 0;
  int savedRow_ = 1, savedCol_ = 1;
};

}  // namespace platform
