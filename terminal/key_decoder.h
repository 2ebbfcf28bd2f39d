// Turning the bytes of the sysop's terminal into the door's key codes: one
// byte for an ordinary key, byte 0 plus the PC scan code for an extended key.
// Pure: no I/O, and time comes in as a value (seconds on any steady clock).
//
// The bytes are first cut into units (one byte, one UTF-8 character, one
// escape sequence, or Esc + unit for Alt + key; where an ESC [ or ESC O
// sequence ends is the one escape parser's keyboard rule); a unit found in the key
// table is that key, anything else has a meaning of its own or is swallowed
// whole, so no byte of an unknown sequence ever leaks out as a key. A unit
// that may still grow (a lone Esc, a sequence without its final byte) waits
// until kEscQuiet seconds pass without a byte. At most kCapacity undecoded
// bytes are held; Feed takes only what fits and leaves the rest to the caller.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/keys.h"

namespace terminal {

// PC scan code of Alt + c: letters in either case, digits, '-' and '='; 0 for others.
int AltScanCode(char c);

struct KeyString {
  std::string bytes;  // what the terminal sends
  std::string key;    // the door's key code
};
using KeyTable = std::vector<KeyString>;

// Strings xterm, VT220, rxvt and the Linux console send in either cursor
// and keypad mode. Backspace is not among them (see MakeKeyTable).
const KeyTable& FallbackKeyTable();

// Terminfo capability names of the keys the door reads, with their keys.
struct TerminfoKey {
  const char* capability;
  std::string key;
};
const std::vector<TerminfoKey>& TerminfoKeys();

// The decoder's table: the sysop terminal's own strings (by capability
// name) first, then the fallbacks. Strings that are not one escape sequence
// are ignored (a printable byte must stay that byte); only kbs and kent may
// be a single control byte. Backspace: byte 127 is Backspace (8) when kbs is
// DEL or the terminal names no kbs (what nearly every terminal sends);
// otherwise 127 stays a key of its own (GetInput rubs out on it all the same).
KeyTable MakeKeyTable(const std::map<std::string, std::string>& terminalStrings);

class KeyDecoder {
 public:
  static constexpr double kEscQuiet = 0.05;
  static constexpr size_t kCapacity = 256;
  // A sequence still open at this length is swallowed, and the rest of it too.
  static constexpr size_t kMaxSequence = 32;

  explicit KeyDecoder(const KeyTable& table);

  // Takes as many bytes as fit, arrived at time now; returns how many.
  size_t Feed(std::string_view bytes, double now);
  size_t Room() const { return kCapacity - (pending_.size() - start_); }
  // The next key complete at time now; empty when none is.
  std::string Next(double now);
  // 0 when a key may be ready, the seconds until an open unit resolves by
  // the quiet time, -1 when nothing is held.
  double WaitHint(double now) const;

 private:
  void Shorten(std::string_view rest);

  std::map<std::string, std::string, std::less<>> table_;
  std::string pending_;  // undecoded bytes from start_
  size_t start_ = 0;
  size_t quietEnd_ = 0;  // bytes before this were followed by a quiet time
  double lastFeed_ = 0;
  bool afterCr_ = false;   // CR LF is one Enter
};

}  // namespace terminal
