// Arbitrary bytes as a compiled zone file and as a TZ rule string: each is
// read or refused the same way twice, and a zone read gives an offset at
// every instant of a billion years either side of 1970 without fault (a
// rule string's offset is always its standard or its summer one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/posix_zone.h"
#include "platform/zone_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr int64_t kInstants[] = {-(int64_t{1} << 55), -100000000000, -2208988800, -1, 0, 1, 1798761600,
                                  2147483648, 253402300799, int64_t{1} << 55};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<platform::ZoneFile> file = platform::ZoneFile::Parse(bytes);
  Check(file.has_value() == platform::ZoneFile::Parse(bytes).has_value());
  if (file) {
    for (uint32_t i = 0; i + 1 < file->TransitionCount() && i < 64; ++i) (void)file->Transition(i);
    for (int64_t t : kInstants) {
      (void)file->UtcOffsetAt(t);
      (void)file->LeapSecondsAt(t);
    }
  }
  const std::optional<platform::PosixZone> rule = platform::ParsePosixZone(bytes);
  Check(rule.has_value() == platform::ParsePosixZone(bytes).has_value());
  if (rule) {
    for (int64_t t : kInstants) {
      const int64_t offset = platform::UtcOffsetAt(*rule, t);
      Check(offset == rule->standardOffset || (rule->hasSummer && offset == rule->summerOffset));
    }
  }
  return 0;
}
