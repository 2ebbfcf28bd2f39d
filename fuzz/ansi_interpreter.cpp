// Arbitrary bytes, fed in arbitrary pieces, into the local screen through the
// ANSI interpreter: the cursor stays on the 80 x 25 screen, the text window is
// never changed, and the pieces make no difference to the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/ansi_interpreter.h"
#include "terminal/screen.h"

namespace {

terminal::Screen DoorScreen() {
  terminal::Screen s;
  s.SetWindow(1, 23);
  s.SetColor(7, 0);
  return s;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckInRange(const terminal::Screen& s) {
  Check(s.CursorRow() >= 1 && s.CursorRow() <= terminal::Screen::kRows);
  Check(s.CursorCol() >= 1 && s.CursorCol() <= terminal::Screen::kCols);
  Check(s.WindowTop() == 1 && s.WindowBottom() == 23);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the piece lengths; the rest is the input.
  uint32_t seed = data[0] * 2654435761u + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  terminal::Screen whole = DoorScreen();
  terminal::AnsiInterpreter a;
  a.Feed(whole, bytes);
  CheckInRange(whole);

  terminal::Screen pieces = DoorScreen();
  terminal::AnsiInterpreter b;
  size_t at = 0;
  while (at < bytes.size()) {
    seed = seed * 1103515245u + 12345u;
    size_t len = 1 + (seed >> 16) % 16;
    if (len > bytes.size() - at) len = bytes.size() - at;
    b.Feed(pieces, bytes.substr(at, len));
    CheckInRange(pieces);
    at += len;
  }
  Check(pieces == whole);
  return 0;
}
