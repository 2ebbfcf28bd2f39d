// Arbitrary door bytes, in arbitrary pieces, through the UTF-8 encoder: the
// pieces make no difference, the output is well-formed UTF-8, the only C0
// bytes in it are the PC's controls and ESC, and every ESC opens a whole
// sequence (ESC, bytes 0x20-0x3F / 0x20-0x2F, a final byte) ending there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/utf8_encoder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool PcControl(uint8_t b) { return b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13; }

// The length of the sequence at out[i] (an ESC), 0 when it is not whole.
size_t SequenceAt(std::string_view out, size_t i) {
  size_t j = i + 1;
  if (j >= out.size()) return 0;
  const bool csi = out[j] == '[';
  if (csi) ++j;
  for (; j < out.size(); ++j) {
    const auto b = static_cast<uint8_t>(out[j]);
    if (b >= (csi ? 0x40 : 0x30) && b <= 0x7E) return j + 1 - i;
    if (b < 0x20 || b > (csi ? 0x3F : 0x2F)) return 0;
  }
  return 0;
}

void CheckOutput(std::string_view out) {
  for (size_t i = 0; i < out.size();) {
    const auto b = static_cast<uint8_t>(out[i]);
    if (b == 0x1B) {
      const size_t n = SequenceAt(out, i);
      Check(n > 0);
      i += n;
    } else if (b < 0x80) {
      Check(b >= 0x20 ? b != 0x7F : PcControl(b));
      ++i;
    } else {
      const size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : 0;
      Check(n > 0 && i + n <= out.size());  // code page 437 lies in the first plane
      for (size_t k = 1; k < n; ++k) Check((static_cast<uint8_t>(out[i + k]) & 0xC0) == 0x80);
      i += n;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t seed = data[0] * 2654435761u + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  terminal::Utf8Encoder a;
  const std::string whole = a.Encode(bytes);
  CheckOutput(whole);

  terminal::Utf8Encoder b;
  std::string pieces;
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    size_t len = 1 + (seed >> 16) % 16;
    if (len > bytes.size() - at) len = bytes.size() - at;
    const std::string out = b.Encode(bytes.substr(at, len));
    CheckOutput(out);  // a sequence never goes out in halves
    pieces += out;
    at += len;
  }
  Check(pieces == whole);
  return 0;
}
