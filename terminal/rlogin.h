// RLogin on the caller's line, as a pure codec: the client's opening
// handshake (a NUL, then the client's user, the server's user and the
// terminal type with its speed, each ended by a NUL), read as bytes come,
// and the client's in-band window-size reports (FF FF 73 73 and eight bytes
// of rows, columns and pixels) taken out of what the caller types, wherever
// they fall and however the reads are cut. No descriptor, no clock: the line
// brings the bytes and the deadline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// The handshake's three strings, as sent.
struct RloginHandshake {
  std::string clientUser, serverUser, terminal;  // terminal: "ansi/38400", "xtrn=CODE" ...
  // The terminal type before its "/speed" (the whole string when it has none).
  std::string TerminalType() const;
};

class RloginHandshakeReader {
 public:
  // Longer strings are no client's: the handshake is refused.
  static constexpr size_t kMaxField = 512;
  enum class Status : uint8_t { kIncomplete, kComplete, kBad };

  // Takes bytes until the handshake is complete or bad; returns how many of
  // bytes it took. The rest, after a complete handshake, is the caller's
  // first input.
  size_t Feed(std::string_view bytes);
  Status status() const { return status_; }
  const RloginHandshake& handshake() const { return handshake_; }

 private:
  int field_ = -1;  // -1 before the leading NUL, then 0, 1, 2
  Status status_ = Status::kIncomplete;
  RloginHandshake handshake_;
};

// Window-size reports out of the caller's bytes. A run that only begins like
// one (FF, FF FF, FF FF 73) is held until it is seen not to be, then given
// whole: no byte of the caller's is lost or invented.
class RloginWindowFilter {
 public:
  static constexpr size_t kReportSize = 12;  // FF FF 73 73, rows, columns, x and y pixels
  std::string Decode(std::string_view bytes);
  // The last report's rows and columns (0 before any).
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  void Take(uint8_t byte, std::string& out);
  uint8_t held_[kReportSize] = {};
  size_t count_ = 0;
  int rows_ = 0, columns_ = 0;
};

}  // namespace terminal
