// "CR LF is one Enter": after a CR, an LF or a NUL is the second half of the
// same key and adds nothing (telnet clients send CR LF or CR NUL for Enter).
// Fed one byte at a time; the pair may be split across reads.
#pragma once

#include <cstdint>

namespace terminal {

class EnterPair {
 public:
  // True when byte only ends the Enter begun by the CR before it.
  bool Ends(uint8_t byte) {
    const bool end = afterCr_ && (byte == '\n' || byte == 0);
    afterCr_ = byte == '\r';
    return end;
  }
  // Something that is not a key byte came between: no pair across it.
  void Break() { afterCr_ = false; }

 private:
  bool afterCr_ = false;
};

}  // namespace terminal
