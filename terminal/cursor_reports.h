// The answer to the door's cursor-position queries (ESC[6n), byte by byte:
// whether a '[' has come (the ANSI decision: any answer holding one is an
// ANSI terminal's), and the cursor reports completed so far, each
// '[' row ';' column 'R' (numbers optional, as a terminal may leave out a
// 1), with the column each gave. Bytes of anything else (keys typed during
// the probe, a broken report) are passed over. Pure: no I/O, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace terminal {

class CursorReports {
 public:
  void Feed(uint8_t byte);

  bool SawBracket() const { return sawBracket_; }
  int Count() const { return static_cast<int>(columns_.size()); }
  // The column of report i (0-based) as the terminal gave it; 0 when left out.
  int Column(int i) const { return columns_[static_cast<size_t>(i)]; }

 private:
  static constexpr size_t kKept = 16;  // reports past these are not counted
  enum class State { kIdle, kRow, kColumn };
  State state_ = State::kIdle;
  bool sawBracket_ = false;
  int column_ = 0;
  std::vector<int> columns_;
};

}  // namespace terminal
