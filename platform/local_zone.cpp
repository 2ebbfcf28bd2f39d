/*
 * Tries the zone's file first, then its POSIX rule, and falls back to a shift of zero, each
 * failure dropping through to the next.
 */
#include "platform/local_zone.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/posix_zone.h"
#include "platform/small_file.h"
#include "platform/zone_file.h"
#include "platform/zone_source.h"

namespace platform {
namespace {

constexpr size_t kLargestZoneFile = 64 * 1024;

}  // namespace

int64_t LocalClockShift(int64_t t) {
  const ZoneSource source = FindZoneSource(std::getenv("TZ"), std::getenv("TZDIR"));
  if (!source.file.empty()) {
    if (const std::optional<std::string> bytes = ReadSmallFile(source.file, kLargestZoneFile)) {
      if (const std::optional<ZoneFile> zone = ZoneFile::Parse(*bytes))
        return zone->UtcOffsetAt(t) - zone->LeapSecondsAt(t);
    }
  }
  // Reached also when a named file could not be read or parsed; a rule of "EST5" gives -18000.
  if (const std::optional<PosixZone> zone = ParsePosixZone(source.rule)) return UtcOffsetAt(*zone, t);
  return 0;
}

}  // namespace platform
