// Times of day as seconds since midnight, on a clock that wraps there: the
// event timer's next tick and the race's frame deadline are kept this way.
#pragma once

namespace door {

inline constexpr double kSecondsPerDay = 86400.0;

// The time of day seconds (under a day) after t.
constexpr double TimeOfDayAfter(double t, double seconds) {
  const double later = t + seconds;
  return later >= kSecondsPerDay ? later - kSecondsPerDay : later;
}

// Seconds from now to t, in (-12 h, 12 h]: a deadline just past midnight is
// ahead of a reading just before it.
constexpr double SecondsUntil(double t, double now) {
  double d = t - now;
  if (d > kSecondsPerDay / 2) d -= kSecondsPerDay;
  if (d <= -kSecondsPerDay / 2) d += kSecondsPerDay;
  return d;
}

}  // namespace door
