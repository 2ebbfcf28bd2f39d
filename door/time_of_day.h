// Times of day as seconds or minutes since midnight, on a clock that wraps
// there: the event timer's next tick, the race's frame deadline, idle spells,
// the time account and the chat's length are kept this way.
#pragma once

namespace door {

inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr int kMinutesPerDay = 1440;

// Time from since to now (each under a day): a reading before since is the
// next day's. In the reading's own type, so 32-bit idle spells keep their
// rounding.
template <class T>
constexpr T ElapsedSince(T now, T since) {
  return now >= since ? now - since : now + static_cast<T>(kSecondsPerDay) - since;
}

// Whole minutes from since to now, both minutes since midnight.
constexpr int MinutesSince(int now, int since) { return now < since ? now - since + kMinutesPerDay : now - since; }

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
