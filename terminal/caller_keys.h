// The bytes a caller typed, cleaned for the door's input ring. A bare LF
// counts as Enter (becomes CR); the LF of a CR LF pair and the NUL of CR NUL
// add nothing (the pair may be split across calls). An escape sequence from
// the caller (ESC [ ... final byte, cursor-position reports included; ESC O x;
// ESC + one byte) is dropped whole, cut by the one escape parser; a lone ESC
// is passed on as ESC only after kEscQuiet seconds without a following byte.
// Every other byte passes unchanged. Time comes in as a value (seconds on any
// steady clock); nothing here reads a clock or a descriptor.
#pragma once

#include <string>
#include <string_view>

#include "terminal/enter_pair.h"
#include "terminal/escape_parser.h"

namespace terminal {

class CallerKeys {
 public:
  // A terminal writes a key's whole sequence at once, yet over a network hop
  // (telnet, ssh, a modem bridge) its bytes may come in two reads some tens of
  // milliseconds apart; a tenth of a second covers that and is still too short
  // for a caller to notice the Esc key as late.
  static constexpr double kEscQuiet = 0.1;
  // A sequence begun (ESC [ or ESC O came) and silent this long is broken off
  // and dropped, so a line fault cannot swallow the caller's next keys.
  static constexpr double kSequenceQuiet = 1.0;

  std::string Feed(std::string_view bytes, double now);
  // What the quiet time has resolved by now (a held lone ESC).
  std::string Poll(double now);
  // Seconds until Poll may give something; -1 when nothing is held.
  double WaitHint(double now) const;

 private:
  class Sink;
  void Resolve(std::string& out, double now);

  EscapeParser parser_{kAllControls, true};
  double lastByte_ = 0;
  // Every line has this filter, so the pair is judged here; the telnet codec
  // judges it too, for the probe's time when this filter is off.
  EnterPair enter_;
};

}  // namespace terminal
