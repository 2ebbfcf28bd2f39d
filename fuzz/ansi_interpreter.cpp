// Arbitrary bytes, fed in arbitrary pieces, into the local screen through the
// ANSI interpreter: the cursor stays on the 80 x 25 screen, the text window is
// never changed, and the pieces make no difference to the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ansi_interpreter.h"
#include "platform/screen.h"

namespace {

platform::Screen DoorScreen() {
  platform::Screen s;
  s.SetWindow(1, 23);
  s.SetColor(7, 0);
  return s;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckInRange(const platform::Screen& s) {
  Check(s.CursorRow() >= 1 && s.CursorRow() <= platform::Screen::kRows);
  Check(s.CursorCol() >= 1 && s.CursorCol() <= platform::Screen::kCols);
  Check(s.WindowTop() == 1 && s.WindowBottom() == 23);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the piece lengths; the rest is the input.
  uint32_t seed = data[0] * 2654435761u + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  platform::Screen whole = DoorScreen();
  platform::AnsiInterpreter a;
  a.Feed(whole, bytes);
  CheckInRange(whole);

  platform::Screen pieces = DoorScreen();
  platform::AnsiInterpreter b;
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
