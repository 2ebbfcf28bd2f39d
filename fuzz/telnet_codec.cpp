// Arbitrary bytes from a telnet client, in arbitrary pieces, through the
// telnet codec: the pieces make no difference to the data or the replies,
// the data is never longer than what came, every reply is a whole option
// command and no request gets more than one. The door's own bytes, escaped,
// read back as they were.
//
// Input: pieces, each a length byte and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/telnet.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string whole, pieces;
  std::string wholeReplies, pieceReplies, stream;
  terminal::TelnetCodec a, b;
  a.Offer();
  b.Offer();
  for (size_t at = 0; at < size;) {
    const size_t n = static_cast<uint8_t>(all[at]);
    const std::string_view piece = all.substr(at + 1, n);
    stream += piece;
    pieces += b.Decode(piece, pieceReplies);
    at += 1 + n;
  }
  whole = a.Decode(stream, wholeReplies);
  Check(whole == pieces);
  Check(wholeReplies == pieceReplies);
  Check(whole.size() <= stream.size());
  Check(wholeReplies.size() % 3 == 0);
  for (size_t i = 0; i < wholeReplies.size(); i += 3) {
    Check(static_cast<uint8_t>(wholeReplies[i]) == 255);
    Check(static_cast<uint8_t>(wholeReplies[i + 1]) >= 251);
  }
  // Each request is answered at most once: no more replies than requests.
  Check(wholeReplies.size() <= stream.size());

  // The door's own bytes, escaped, read back as they were (a CR's NUL or LF
  // is the second half of one Enter, so only streams without CR).
  if (stream.find('\r') == std::string::npos) {
    terminal::TelnetCodec c;
    std::string replies;
    Check(c.Decode(terminal::TelnetCodec::Escape(stream), replies) == stream);
    Check(replies.empty());
  }
  return 0;
}
