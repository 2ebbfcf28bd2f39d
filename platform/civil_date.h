// Dates of the proleptic Gregorian calendar as days since 1970-01-01, and
// back: the arithmetic the clock and the zone rules share. Pure; any year a
// 64-bit day count holds.
#pragma once

#include <cstdint>

namespace platform {

struct CivilDate {
  int64_t year = 1970;
  int month = 1, day = 1;  // 1-12, 1-31
};

int64_t DaysFromCivil(int64_t year, int month, int day);
CivilDate CivilFromDays(int64_t days);
// 0 for Sunday ... 6 for Saturday.
int Weekday(int64_t days);
bool IsLeapYear(int64_t year);
int DaysInMonth(int64_t year, int month);
// Floor division: a time before 1970 falls on the day it is in, not the next.
int64_t FloorDiv(int64_t a, int64_t b);

}  // namespace platform
