#include "door/number_forms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "door/decimal_to_double.h"
#include "platform/run_time_error.h"

namespace door {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void Overflow() { throw platform::RunTimeError{platform::err::kOverflow}; }

}  // namespace

double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double lower = std::floor(x);
  double diff = x - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

double TextToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view number = text.substr(i);
  const bool digits = !number.empty() && (IsDigit(number[0]) ||
                                          (number[0] == '.' && number.size() > 1 && IsDigit(number[1])));
  if (!digits) return 0;
  // Too small is 0 (a -0 keeps its sign); too large has no float64.
  const double value = DecimalToDouble(number);
  if (std::isinf(value)) Overflow();
  return negative ? -value : value;
}

int16_t ToInt16(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= -32768.0 && r <= 32767.0)) Overflow();  // NaN fails too
  return static_cast<int16_t>(r);
}

int16_t TextToInt16(std::string_view text) { return ToInt16(TextToNumber(text)); }

int64_t ToCarriedCount(double value) {
  // 2^53: from here on a float64 no longer tells neighbouring whole numbers apart.
  constexpr double kExact = 9007199254740992.0;
  double r = RoundHalfEven(value);
  if (!(r > -kExact && r < kExact)) Overflow();  // NaN fails too
  return static_cast<int64_t>(r);
}

int64_t TextToCarriedCount(std::string_view text) { return ToCarriedCount(TextToNumber(text)); }

std::string Decimal(long long n) { return std::to_string(n); }

std::string SignedDecimal(long long n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string RealText(double x) {
  if (!std::isfinite(x)) return "0";  // no field holds one: the reader refuses them
  if (x == 0) return "0";
  // The fewest digits, up to 16, that read back as the same value: 99.6, not
  // 99.59999999999999.
  char buf[64];
  for (int precision = 0; precision <= 15; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, std::fabs(x));
    if (DecimalToDouble(buf) == std::fabs(x)) break;
  }
  // buf: d.ddddddddddddddde[+-]XX
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (IsDigit(*p)) digits += *p;
  int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = x < 0 ? "-" : "";
  int pointAfter = exponent + 1;  // digits before the point
  if (pointAfter <= 0) {
    out += "." + std::string(static_cast<size_t>(-pointAfter), '0') + digits;
  } else if (static_cast<size_t>(pointAfter) >= digits.size()) {
    out += digits + std::string(static_cast<size_t>(pointAfter) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(pointAfter)) + "." +
           digits.substr(static_cast<size_t>(pointAfter));
  }
  return out;
}

std::string RealWithBlank(double x) {
  std::string text = RealText(x);
  return text[0] == '-' ? text : " " + text;
}

std::string PrintedNumber(long long n) { return SignedDecimal(n) + " "; }

std::string NumberText(double x) { return RealWithBlank(x); }

std::string ThreeCharField(int n) {
  std::string digits = std::to_string(n);
  if (digits.size() > 3) return "%" + digits;
  return std::string(3 - digits.size(), ' ') + digits;
}

std::string TimesOnText(int n) {
  if (n > 999) {
    std::string low = std::to_string(n % 1000);
    return std::to_string(n / 1000) + "," + std::string(3 - low.size(), '0') + low;
  }
  if (n >= 10) return std::to_string(n);
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long long>(n) : n) + " ";
}

}  // namespace door
