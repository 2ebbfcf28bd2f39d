// An interpreter of the ANSI sequences found in BBS art files, on the one
// escape parser (so it cuts sequences exactly as the caller's encoder does),
// writing into a Screen with the semantics of a PC's ANSI driver: ESC[2J
// also homes the cursor, SGR 1 brightens the foreground, SGR 5 blinks, text
// wraps at column 80. Code page 437 bytes below 32 that are not acted on
// (all but BEL, BS, TAB, LF, FF, CR, ESC) are glyphs. Erasing (ED, FF) and
// scrolling stay inside the Screen's text window, so the sysop's status
// lines survive a file's ESC[2J; cursor places and moves clamp to 80 x 25.
// Unknown or malformed sequences are dropped; ANSI music (ESC[M ... SO) is
// swallowed. State (a partial sequence, the saved cursor) carries across
// calls; the colour is the Screen's current attribute, so a colour set by
// anyone else between two calls is the one the next text takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "terminal/escape_parser.h"
#include "terminal/screen.h"

namespace terminal {

class AnsiInterpreter {
 public:
  static constexpr int kMaxParams = EscapeSequence::kMaxParams;
  static constexpr int kMaxParamValue = EscapeSequence::kMaxParamValue;

  // Called for each BEL; without it BEL is passed over.
  void SetBell(std::function<void()> bell) { bell_ = std::move(bell); }

  void Feed(Screen& screen, std::string_view bytes);

 private:
  class Sink;
  void Text(Screen& screen, std::string_view run);
  void Execute(Screen& screen, uint8_t byte);
  void DispatchCsi(Screen& screen, const EscapeSequence& csi);
  void DispatchEscape(Screen& screen, const EscapeSequence& esc);
  void SelectGraphics(Screen& screen, const EscapeSequence& csi);
  void EraseInDisplay(Screen& screen, int mode);
  void EraseInLine(Screen& screen, int mode);
  void Move(Screen& screen, int row, int col);
  void AdoptAttr(uint8_t attr);
  uint8_t ComposeAttr() const;

  EscapeParser parser_{kPcControls};
  bool music_ = false;  // ANSI music's notes up to SO are not text

  // The graphics rendition; the attribute it gives is what was last put on
  // the Screen, and a different one found there is adopted.
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
  uint8_t lastAttr_ = 0x07;

  int savedRow_ = 1, savedCol_ = 1;
  std::function<void()> bell_;
};

}  // namespace terminal
