// Arbitrary caller bytes, in arbitrary pieces at arbitrary moments, through
// the caller-keys filter: no LF and no more bytes come out than went in, an
// ESC only after a quiet time, nothing stays held once the caller is quiet,
// the wait hint is in range, and where no pause split the bytes the pieces
// make no difference.
//
// Input: pieces, each a header byte (length in the top five bits, the pause
// before it in the low three) and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/caller_keys.h"

namespace {

using terminal::CallerKeys;

void Check(bool ok) {
  if (!ok) std::abort();
}

const double kPauses[8] = {0, 0.001, 0.02, CallerKeys::kEscQuiet * 0.9, CallerKeys::kEscQuiet, 0.3,
                           CallerKeys::kSequenceQuiet, 5};

void CheckHint(const CallerKeys& k, double now) {
  const double hint = k.WaitHint(now);
  Check(hint == -1 || (hint >= 0 && hint <= CallerKeys::kEscQuiet));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CallerKeys pieces;
  std::string fed, keys;
  bool paused = false;
  double now = 1000, lastByte = now;
  for (size_t at = 0; at < size;) {
    const uint8_t header = data[at++];
    size_t length = header >> 3;
    if (length > size - at) length = size - at;
    now += kPauses[header & 7];
    std::string_view piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    // A quiet time since the last byte may resolve what is held, even by a Poll.
    if (!fed.empty() && now - lastByte >= CallerKeys::kEscQuiet - 1e-9) paused = true;
    if (length > 0) lastByte = now;
    const std::string out = (header & 7) == 7 && length == 0 ? pieces.Poll(now) : pieces.Feed(piece, now);
    // An ESC comes out only once a quiet time has passed since it came.
    if (!paused) Check(out.find('\x1b') == std::string::npos);
    keys += out;
    fed += piece;
    CheckHint(pieces, now);
  }
  keys += pieces.Poll(now + CallerKeys::kEscQuiet);
  Check(pieces.WaitHint(now + CallerKeys::kEscQuiet) == -1);
  Check(keys.size() <= fed.size());
  Check(keys.find('\n') == std::string::npos);

  if (!paused) {
    CallerKeys whole;
    std::string once = whole.Feed(fed, now);
    once += whole.Poll(now + CallerKeys::kEscQuiet);
    Check(once == keys);
  }
  return 0;
}
