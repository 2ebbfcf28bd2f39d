// A zone as a TZ rule string spells it ("EST5EDT,M3.2.0,M11.1.0",
// "<+0330>-3:30", "CET-1CEST,M3.5.0,M10.5.0/3"): the standard offset and,
// when the zone keeps summer time, its offset and the two yearly changes.
// Pure: text in, rules out; the UTC offset of an instant from them.
//
// A string whose standard part does not read (a name of three letters or
// <...>, then an offset) is no zone at all: the caller keeps UTC. A summer
// part that does not read whole is dropped, so a slip in the rules leaves
// standard time all year rather than a change on a made-up day.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The day and local time of day of a yearly change.
struct ZoneChange {
  enum class Day {
    kJulian,       // Jn: 1-365, February 29th never counted
    kDayOfYear,    // n: 0-365, February 29th counted
    kMonthWeekDay  // Mm.w.d: weekday d (0 Sunday) of week w (5 the last) of month m
  };
  Day form = Day::kMonthWeekDay;
  int day = 0, week = 0, month = 0;
  int64_t secondsIntoDay = 7200;  // in the time in force before the change; may be negative or past a day
};

struct PosixZone {
  int64_t standardOffset = 0;  // seconds east of UTC
  bool hasSummer = false;
  int64_t summerOffset = 0;
  ZoneChange summerStart, summerEnd;
};

std::optional<PosixZone> ParsePosixZone(std::string_view text);

// Seconds east of UTC at t (seconds since the epoch). The changes are those
// of t's UTC year; a southern zone's summer spans the new year.
int64_t UtcOffsetAt(const PosixZone& zone, int64_t t);

}  // namespace platform
