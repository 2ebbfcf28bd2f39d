// Arbitrary bytes from an RLogin client, whole and in arbitrary pieces,
// through the handshake reader and the window-report filter: the pieces
// make no difference to what is taken, to the handshake's strings or to the
// data after it, no string is longer than the bound, and the filter never
// gives more bytes than came.
//
// Input: pieces, each a length byte and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/rlogin.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using terminal::RloginHandshakeReader;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::string stream;
  for (size_t at = 0; at < all.size();) {
    const size_t n = static_cast<uint8_t>(all[at++]);
    stream.append(all.substr(at, n));
    at += n;
  }

  RloginHandshakeReader whole, cut;
  const size_t takenWhole = whole.Feed(stream);
  size_t takenCut = 0;
  terminal::RloginWindowFilter filterWhole, filterCut;
  std::string dataWhole = filterWhole.Decode(stream.substr(takenWhole)), dataCut;
  for (size_t at = 0; at < all.size();) {
    const size_t n = static_cast<uint8_t>(all[at++]);
    const std::string_view piece = all.substr(at, n);
    at += n;
    const size_t taken = cut.status() == RloginHandshakeReader::Status::kIncomplete ? cut.Feed(piece) : 0;
    takenCut += taken;
    Check(taken <= piece.size());
    if (cut.status() == RloginHandshakeReader::Status::kComplete)
      dataCut += filterCut.Decode(piece.substr(taken));
  }
  Check(takenCut == takenWhole);
  Check(whole.status() == cut.status());
  const terminal::RloginHandshake& h = whole.handshake();
  Check(h.clientUser.size() <= RloginHandshakeReader::kMaxField && h.serverUser.size() <= RloginHandshakeReader::kMaxField &&
        h.terminal.size() <= RloginHandshakeReader::kMaxField);
  if (whole.status() == RloginHandshakeReader::Status::kComplete) {
    Check(h.clientUser == cut.handshake().clientUser && h.serverUser == cut.handshake().serverUser &&
          h.terminal == cut.handshake().terminal);
    Check(dataWhole == dataCut);
    Check(filterWhole.Rows() == filterCut.Rows() && filterWhole.Columns() == filterCut.Columns());
    Check(dataWhole.size() <= stream.size() - takenWhole);
  }
  return 0;
}
