// Arbitrary bytes, arriving in arbitrary pieces at arbitrary moments, through
// the sysop's key decoder: every key is one byte or 0 + a scan code, no more
// keys come out than bytes went in, nothing stays stuck once the terminal is
// quiet, and where no pause split the bytes the pieces make no difference.
//
// Input: one byte choosing the terminal's strings, then pieces, each a header
// byte (length in the top five bits, the pause before it in the low three)
// and that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using terminal::KeyDecoder;

void Check(bool ok) {
  if (!ok) std::abort();
}

const double kPauses[8] = {0, 0.001, 0.02, 0.049, KeyDecoder::kEscQuiet, 0.3, 5, 0.0005};

terminal::KeyTable TableFor(uint8_t choice) {
  const std::string e = "\x1b";
  switch (choice % 4) {
    case 0: return terminal::MakeKeyTable({});
    case 1: return terminal::MakeKeyTable({{"kbs", "\x7f"}, {"kcuu1", e + "OA"}, {"kf1", e + "OP"}});
    case 2: return terminal::MakeKeyTable({{"kbs", "\b"}, {"kf1", e + "[[A"}, {"khome", e + "[1~"}});
    default: return terminal::MakeKeyTable({{"kf1", e + "[1~"}, {"kcuu1", "A"}, {"kent", "\n"}});
  }
}

void CheckKey(const std::string& k) {
  Check(k.size() == 1 || (k.size() == 2 && k[0] == '\0'));
  if (k.size() == 1) Check(k[0] != '\0');
}

// Drains keys at time now, checking each.
void Drain(KeyDecoder& d, double now, std::vector<std::string>& keys) {
  for (std::string k = d.Next(now); !k.empty(); k = d.Next(now)) {
    CheckKey(k);
    keys.push_back(k);
    Check(keys.size() <= 1u << 20);
  }
  double hint = d.WaitHint(now);
  Check(hint == -1 || (hint >= 0 && hint <= KeyDecoder::kEscQuiet));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const terminal::KeyTable table = TableFor(data[0]);
  KeyDecoder pieces(table);
  std::vector<std::string> keys;
  std::string fed;
  bool paused = false;
  double now = 1000;
  double lastByte = now;
  size_t at = 1;
  while (at < size) {
    uint8_t header = data[at++];
    size_t length = header >> 3;
    if (length > size - at) length = size - at;
    now += kPauses[header & 7];
    std::string_view piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (length > 0) {
      // Pauses add up over empty pieces: what counts is the gap between bytes.
      if (!fed.empty() && now - lastByte >= KeyDecoder::kEscQuiet - 1e-6) paused = true;
      lastByte = now;
    }
    size_t room = pieces.Room();
    size_t took = pieces.Feed(piece, now);
    Check(took <= length && took <= room);
    fed.append(piece.substr(0, took));
    if (took < length) paused = true;  // the rest was dropped: no longer comparable
    Drain(pieces, now, keys);
  }
  Drain(pieces, now + 1, keys);
  Check(keys.size() <= fed.size());
  Check(pieces.WaitHint(now + 1) == -1);
  Check(pieces.Room() == KeyDecoder::kCapacity);

  if (!paused && fed.size() <= KeyDecoder::kCapacity) {
    KeyDecoder whole(table);
    std::vector<std::string> once;
    Check(whole.Feed(fed, now) == fed.size());
    Drain(whole, now, once);
    Drain(whole, now + 1, once);
    Check(once == keys);
  }
  return 0;
}
