#include "platform/posix_zone.h"

#include "platform/civil_date.h"

namespace platform {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class RuleText {
 public:
  explicit RuleText(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  // Three letters or more, or <...> of letters, digits and signs.
  bool Name() {
    size_t end = pos_;
    while (end < text_.size() && IsLetter(text_[end])) ++end;
    if (end - pos_ >= 3) {
      pos_ = end;
      return true;
    }
    if (!Take('<')) return false;
    const size_t start = pos_;
    while (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '+' || Peek() == '-') ++pos_;
    return pos_ - start >= 3 && Take('>');
  }

  // Digits as a number, held below a bound so no run of digits overflows.
  bool Number(int64_t& out) {
    if (!IsDigit(Peek())) return false;
    out = 0;
    while (IsDigit(Peek())) {
      if (out < 1000000) out = out * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    return true;
  }

  // hh[:mm[:ss]] as seconds; each part past its range is held at its
  // end (24 hours, 59 minutes, 59 seconds) when clamp is set.
  bool Clock(int64_t& seconds, bool clamp) {
    int64_t parts[3] = {0, 0, 0};
    if (!Number(parts[0])) return false;
    for (int i = 1; i < 3 && Peek() == ':' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]); ++i) {
      ++pos_;
      Number(parts[i]);
    }
    if (clamp) {
      if (parts[0] > 24) parts[0] = 24;
      if (parts[1] > 59) parts[1] = 59;
      if (parts[2] > 59) parts[2] = 59;
    }
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return true;
  }

  // A TZ offset counts west of UTC: "EST5" is five hours behind.
  bool Offset(int64_t& east) {
    const bool west = !Take('-');
    if (west) Take('+');
    int64_t seconds = 0;
    if (!Clock(seconds, true)) return false;
    east = west ? -seconds : seconds;
    return true;
  }

  bool Change(ZoneChange& change, const ZoneChange& unnamed) {
    if (AtEnd()) {
      change = unnamed;
      return true;
    }
    int64_t n = 0;
    if (Take('J')) {
      if (!Number(n) || n < 1 || n > 365) return false;
      change.form = ZoneChange::Day::kJulian;
      change.day = static_cast<int>(n);
    } else if (Take('M')) {
      int64_t m = 0, w = 0, d = 0;
      if (!Number(m) || !Take('.') || !Number(w) || !Take('.') || !Number(d)) return false;
      if (m < 1 || m > 12 || w < 1 || w > 5 || d > 6) return false;
      change.form = ZoneChange::Day::kMonthWeekDay;
      change.month = static_cast<int>(m);
      change.week = static_cast<int>(w);
      change.day = static_cast<int>(d);
    } else {
      if (!Number(n) || n > 365) return false;
      change.form = ZoneChange::Day::kDayOfYear;
      change.day = static_cast<int>(n);
    }
    change.secondsIntoDay = 7200;
    if (Take('/')) {
      const bool negative = Take('-');
      if (!negative) Take('+');
      int64_t seconds = 0;
      if (!Clock(seconds, false)) return false;
      change.secondsIntoDay = negative ? -seconds : seconds;
    }
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The United States' rule, taken when a zone names its summer time and no
// rule: the second Sunday of March to the first of November, at 02:00.
ZoneChange UnnamedChange(int month, int week) {
  ZoneChange c;
  c.form = ZoneChange::Day::kMonthWeekDay;
  c.month = month;
  c.week = week;
  c.day = 0;
  return c;
}

bool ReadSummer(RuleText& in, PosixZone& zone) {
  if (!in.Name()) return false;
  const char next = in.Peek();
  if (IsDigit(next) || next == '+' || next == '-') {
    if (!in.Offset(zone.summerOffset)) return false;
  } else {
    zone.summerOffset = zone.standardOffset + 3600;  // an hour ahead unless given
  }
  if (in.AtEnd() || (in.Take(',') && in.AtEnd())) {
    zone.summerStart = UnnamedChange(3, 2);
    zone.summerEnd = UnnamedChange(11, 1);
    return true;
  }
  in.Take(',');
  return in.Change(zone.summerStart, UnnamedChange(3, 2)) && (in.Take(',') || in.AtEnd()) &&
         in.Change(zone.summerEnd, UnnamedChange(11, 1)) && in.AtEnd();
}

// The day of a change in a year, as days since 1970-01-01.
int64_t ChangeDay(const ZoneChange& c, int64_t year) {
  const int64_t newYear = DaysFromCivil(year, 1, 1);
  switch (c.form) {
    case ZoneChange::Day::kJulian:
      return newYear + c.day - 1 + (c.day >= 60 && IsLeapYear(year));
    case ZoneChange::Day::kDayOfYear:
      return newYear + c.day;
    case ZoneChange::Day::kMonthWeekDay:
      break;
  }
  const int64_t first = DaysFromCivil(year, c.month, 1);
  int into = (c.day - Weekday(first) + 7) % 7;
  const int length = DaysInMonth(year, c.month);
  for (int week = 1; week < c.week && into + 7 < length; ++week) into += 7;
  return first + into;
}

// The instant of a change, its time of day read in the offset before it.
int64_t ChangeInstant(const ZoneChange& c, int64_t year, int64_t offsetBefore) {
  return ChangeDay(c, year) * 86400 + c.secondsIntoDay - offsetBefore;
}

}  // namespace

std::optional<PosixZone> ParsePosixZone(std::string_view text) {
  RuleText in(text);
  PosixZone zone;
  if (!in.Name() || !in.Offset(zone.standardOffset)) return std::nullopt;
  if (in.AtEnd()) return zone;
  PosixZone summer = zone;
  if (ReadSummer(in, summer)) {
    summer.hasSummer = true;
    return summer;
  }
  return zone;
}

int64_t UtcOffsetAt(const PosixZone& zone, int64_t t) {
  if (!zone.hasSummer) return zone.standardOffset;
  const int64_t year = CivilFromDays(FloorDiv(t, 86400)).year;
  const int64_t start = ChangeInstant(zone.summerStart, year, zone.standardOffset);
  const int64_t end = ChangeInstant(zone.summerEnd, year, zone.summerOffset);
  const bool summer = start > end ? (t < end || t >= start) : (t >= start && t < end);
  return summer ? zone.summerOffset : zone.standardOffset;
}

}  // namespace platform
