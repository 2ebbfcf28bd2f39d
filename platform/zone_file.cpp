#include "platform/zone_file.h"

namespace platform {
namespace {

constexpr size_t kHeaderSize = 44;

uint64_t BigEndian(std::string_view bytes, size_t at, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

int64_t Signed(std::string_view bytes, size_t at, int size) {
  const uint64_t v = BigEndian(bytes, at, size);
  if (size == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return static_cast<int64_t>(v);
}

struct Header {
  char version = 0;
  uint32_t isUt = 0, isStd = 0, leaps = 0, transitions = 0, types = 0, chars = 0;

  // The length of the data block after this header, for times of timeSize bytes.
  uint64_t BodySize(int timeSize) const {
    return uint64_t{transitions} * (timeSize + 1) + uint64_t{types} * 6 + chars + uint64_t{leaps} * (timeSize + 4) +
           isStd + isUt;
  }
};

std::optional<Header> ReadHeader(std::string_view bytes, size_t at) {
  if (bytes.size() < at + kHeaderSize || bytes.substr(at, 4) != "TZif") return std::nullopt;
  Header h;
  h.version = bytes[at + 4];
  uint32_t* counts[] = {&h.isUt, &h.isStd, &h.leaps, &h.transitions, &h.types, &h.chars};
  for (int i = 0; i < 6; ++i) *counts[i] = static_cast<uint32_t>(BigEndian(bytes, at + 20 + 4 * i, 4));
  if (h.types == 0) return std::nullopt;
  return h;
}

}  // namespace

std::optional<ZoneFile> ZoneFile::Parse(std::string_view bytes) {
  std::optional<Header> h = ReadHeader(bytes, 0);
  if (!h) return std::nullopt;
  size_t at = kHeaderSize;
  int timeSize = 4;
  if (h->version != '\0') {  // skip the 32-bit block for the 64-bit one after it
    const uint64_t v1 = h->BodySize(4);
    if (v1 > bytes.size() - at) return std::nullopt;
    at += v1;
    h = ReadHeader(bytes, at);
    if (!h) return std::nullopt;
    at += kHeaderSize;
    timeSize = 8;
  }
  const uint64_t size = h->BodySize(timeSize);
  if (size > bytes.size() - at) return std::nullopt;
  ZoneFile z;
  z.body_ = bytes.substr(at, size);
  z.timeSize_ = timeSize;
  z.transitions_ = h->transitions;
  z.types_ = h->types;
  z.leaps_ = h->leaps;
  z.typeIndexAt_ = size_t{h->transitions} * timeSize;
  z.typesAt_ = z.typeIndexAt_ + h->transitions;
  z.leapsAt_ = z.typesAt_ + size_t{h->types} * 6 + h->chars;
  for (uint32_t i = 0; i < z.transitions_; ++i)
    if (static_cast<unsigned char>(z.body_[z.typeIndexAt_ + i]) >= z.types_) return std::nullopt;
  // The footer: the rule string between two newlines.
  if (timeSize == 8) {
    const std::string_view rest = bytes.substr(at + size);
    if (rest.size() >= 2 && rest[0] == '\n') {
      const size_t end = rest.find('\n', 1);
      if (end != std::string_view::npos && end > 1) z.footer_ = ParsePosixZone(rest.substr(1, end - 1));
    }
  }
  return z;
}

int64_t ZoneFile::Transition(uint32_t i) const { return Signed(body_, size_t{i} * timeSize_, timeSize_); }

int64_t ZoneFile::TypeOffset(uint32_t type) const { return Signed(body_, typesAt_ + size_t{type} * 6, 4); }

bool ZoneFile::TypeIsSummer(uint32_t type) const { return body_[typesAt_ + size_t{type} * 6 + 4] != 0; }

int64_t ZoneFile::UtcOffsetAt(int64_t t) const {
  if (transitions_ == 0 || t < Transition(0)) {
    // Before the first transition: the first standard-time type, as the
    // C library takes it (type 0 when every type is summer time).
    uint32_t type = 0;
    while (type < types_ && TypeIsSummer(type)) ++type;
    return TypeOffset(type == types_ ? 0 : type);
  }
  if (t >= Transition(transitions_ - 1) && footer_) return platform::UtcOffsetAt(*footer_, t);
  // The last transition at or before t.
  uint32_t lo = 0, hi = transitions_;  // Transition(lo) <= t < Transition(hi)
  while (hi - lo > 1) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (Transition(mid) <= t) lo = mid;
    else hi = mid;
  }
  return TypeOffset(static_cast<unsigned char>(body_[typeIndexAt_ + lo]));
}

int64_t ZoneFile::LeapSecondsAt(int64_t t) const {
  const size_t record = timeSize_ + 4;
  int64_t correction = 0;
  for (uint32_t i = 0; i < leaps_; ++i) {
    const size_t at = leapsAt_ + i * record;
    if (Signed(body_, at, timeSize_) > t) break;
    correction = Signed(body_, at + timeSize_, 4);
  }
  return correction;
}

}  // namespace platform
