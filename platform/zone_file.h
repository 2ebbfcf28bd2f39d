// A compiled zone file (TZif, versions 1 to 4, as in /usr/share/zoneinfo):
// its transitions, local time types, leap seconds and, from version 2 on,
// the footer's rule string for instants after the last transition. Pure:
// a view of the file's bytes, which must outlive it; nothing is copied.
//
// Bytes that are not a whole, consistent zone file give no zone (the caller
// keeps UTC). A footer that does not read leaves the last transition's type
// in force after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/posix_zone.h"

namespace platform {

class ZoneFile {
 public:
  static std::optional<ZoneFile> Parse(std::string_view bytes);

  // Seconds east of UTC at t.
  int64_t UtcOffsetAt(int64_t t) const;
  // Leap seconds counted by t (a zone of the right/ kind counts them in
  // its times; other zones have none).
  int64_t LeapSecondsAt(int64_t t) const;
  // The transitions, in order; after the last the footer's rule holds.
  uint32_t TransitionCount() const { return transitions_; }
  int64_t Transition(uint32_t i) const;
  bool HasFooter() const { return footer_.has_value(); }

 private:
  int64_t TypeOffset(uint32_t type) const;
  bool TypeIsSummer(uint32_t type) const;

  std::string_view body_;  // the data block in use: the 64-bit one when present
  int timeSize_ = 4;
  uint32_t transitions_ = 0, types_ = 0, leaps_ = 0;
  size_t typeIndexAt_ = 0, typesAt_ = 0, leapsAt_ = 0;
  std::optional<PosixZone> footer_;
};

}  // namespace platform
