#include "platform/clock.h"

#include <charconv>

namespace platform {
namespace {

// What "%0*d" writes: the sign, then the digits, zeros before them to make
// width in all. Written out, since the C library's formatter takes two
// kilobytes of stack a call, more than any other call on an idle node's path.
void AppendZeroPadded(std::string& out, int value, int width) {
  char digits[12];
  const long magnitude = value < 0 ? -static_cast<long>(value) : value;
  const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) out += '-';
  if (length < width) out.append(static_cast<size_t>(width - length), '0');
  out.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace

std::string TimeText(const ClockReading& r) {
  std::string text;
  AppendZeroPadded(text, r.hour % 100, 2);
  text += ':';
  AppendZeroPadded(text, r.minute % 100, 2);
  text += ':';
  AppendZeroPadded(text, r.second % 100, 2);
  return text;
}

std::string HourMinuteText(const ClockReading& r) { return HourMinuteText(r.hour * 60 + r.minute); }

std::string HourMinuteText(int minutesSinceMidnight) {
  std::string text;
  AppendZeroPadded(text, minutesSinceMidnight / 60 % 100, 2);
  text += ':';
  AppendZeroPadded(text, minutesSinceMidnight % 60, 2);
  return text;
}

std::string DateText(const ClockReading& r) {
  std::string text;
  AppendZeroPadded(text, r.month % 100, 2);
  text += '-';
  AppendZeroPadded(text, r.day % 100, 2);
  text += '-';
  AppendZeroPadded(text, r.year % 10000, 4);
  return text;
}

}  // namespace platform
