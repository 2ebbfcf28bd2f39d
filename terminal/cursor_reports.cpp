#include "terminal/cursor_reports.h"

namespace terminal {

void CursorReports::Feed(uint8_t byte) {
  if (byte == '[') {
    sawBracket_ = true;
    state_ = State::kRow;
    column_ = 0;
    return;
  }
  const bool digit = byte >= '0' && byte <= '9';
  switch (state_) {
    case State::kIdle: return;
    case State::kRow:
      if (digit) return;
      if (byte == ';') {
        state_ = State::kColumn;
        return;
      }
      break;
    case State::kColumn:
      if (digit) {
        // Past any real column; saturates instead of overflowing.
        if (column_ < 100000) column_ = column_ * 10 + (byte - '0');
        return;
      }
      break;
  }
  if (byte == 'R' && columns_.size() < kKept) columns_.push_back(column_);
  state_ = State::kIdle;
}

}  // namespace terminal
