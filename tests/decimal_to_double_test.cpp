// Decimal text to float64: the hard cases by their bits, then strings built
// to fall on and beside every kind of rounding boundary, each read as the C
// library's strtod reads it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "door/decimal_to_double.h"

namespace {

using door::DecimalToDouble;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMin = 0x0.0000000000001p-1022;  // 2^-1074, the smallest float64

uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// A long text cut for a failure's message.
std::string Shown(const std::string& text) { return text.size() > 100 ? text.substr(0, 100) + "..." : text; }

// A decimal number as digits and a power of ten, written "digitsEexponent".
struct Scientific {
  std::string digits;
  long exponent = 0;
  std::string Text() const { return digits + "e" + std::to_string(exponent); }
  // The same digits with more after them: at or above the value.
  Scientific Then(const std::string& more) const {
    return {digits + more, exponent - static_cast<long>(more.size())};
  }
  // The first `keep` digits: at or below the value.
  Scientific Cut(size_t keep) const {
    return {digits.substr(0, keep), exponent + static_cast<long>(digits.size() - keep)};
  }
};

// m x 2^e exactly: m x 5^-e with the exponent e when e is negative, else
// m x 2^e in full.
Scientific Exact(uint64_t m, int e) {
  std::vector<uint32_t> limbs;  // base 10^9, least significant first
  for (; m != 0; m /= 1000000000) limbs.push_back(static_cast<uint32_t>(m % 1000000000));
  auto multiply = [&](uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t n = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(n % 1000000000);
      carry = n / 1000000000;
    }
    for (; carry != 0; carry /= 1000000000) limbs.push_back(static_cast<uint32_t>(carry % 1000000000));
  };
  const uint32_t base = e < 0 ? 5 : 2;
  for (int left = std::abs(e); left > 0; left -= 13) {
    uint32_t factor = 1;
    for (int i = 0; i < std::min(left, 13); ++i) factor *= base;
    multiply(factor);
  }
  std::string digits = limbs.empty() ? "0" : std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    digits += Repeat('0', 9 - part.size()) + part;
  }
  return {digits, e < 0 ? e : 0};
}

// The point halfway between the positive float64 x and the next one up.
Scientific HalfwayAbove(double x) {
  int e;
  const double fraction = std::frexp(x, &e);  // x = fraction x 2^e, fraction in [0.5, 1)
  uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 53));
  e -= 53;
  if (e < -1074) {  // a subnormal: its unit is 2^-1074
    m >>= -1074 - e;
    e = -1074;
  }
  return Exact(2 * m + 1, e - 1);
}

TEST(DecimalToDouble, HardCasesByTheirBits) {
  const std::string halfAboveOne = "1.00000000000000011102230246251565404236316680908203125";
  const Scientific halfBelowInfinity = Exact((uint64_t{1} << 54) - 1, 970);  // DBL_MAX + half a unit
  const Scientific halfOfSmallest = Exact(1, -1075);                         // 751 significant digits
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"0", 0.0},
      {"000.000", 0.0},
      {"0e999999999999999999999", 0.0},
      {"1", 1.0},
      {"0.1", 0x1.999999999999ap-4},
      {"1e23", 0x1.52d02c7e14af6p+76},
      {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
      {".5", 0.5},
      {"5.", 5.0},
      {"1.5E+2", 150.0},
      {"2e-1", 0.2},
      {"7e", 7.0},
      {"7e+", 7.0},
      {"12abc", 12.0},
      {"", 0.0},
      {".", 0.0},
      {"e5", 0.0},
      // Whole numbers past 2^53: the halves go to the even neighbour.
      {"9007199254740993", 0x1p+53},
      {"9007199254740995", 0x1.0000000000002p+53},
      // The halfway points above 1 and above its neighbour, and just off them.
      {halfAboveOne, 1.0},
      {halfAboveOne + "0000000000000000000001", 0x1.0000000000001p+0},
      {"1.00000000000000033306690738754696212708950042724609375", 0x1.0000000000002p+0},
      {"1.0000000000000003330669073875469621270895004272460937", 0x1.0000000000001p+0},
      // The largest float64, its halfway point to 2^1024 (even is infinity), and past it.
      {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623158e308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623159e308", kInf},
      {halfBelowInfinity.Text(), kInf},
      {halfBelowInfinity.Cut(40).Text(), 0x1.fffffffffffffp+1023},
      {"1e309", kInf},
      {"1e99999999999999999999", kInf},
      {"1" + Repeat('0', 400), kInf},
      // The smallest normal and the largest subnormal.
      {"2.2250738585072014e-308", 0x1p-1022},
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"2.2250738585072012e-308", 0x1p-1022},
      {HalfwayAbove(0x0.fffffffffffffp-1022).Text(), 0x1p-1022},
      // 2^-1074, its halfway point to 0 (even is 0), and around both.
      {"4.9406564584124654e-324", kMin},
      {"5e-324", kMin},
      {"3e-324", kMin},
      {"7e-324", kMin},
      {"8e-324", 2 * kMin},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", kMin},
      {halfOfSmallest.Text(), 0.0},
      {halfOfSmallest.Cut(700).Text(), 0.0},
      {halfOfSmallest.Then("0000000001").Text(), kMin},
      {halfOfSmallest.Then(Repeat('0', 300) + "1").Text(), kMin},  // the 1 lies past the digits kept
      {"1e-400", 0.0},
      {"1e-99999999999999999999", 0.0},
      // Leading and trailing zeros, and points far out.
      {Repeat('0', 500) + "1.5", 1.5},
      {"0." + Repeat('0', 300) + "1", 1e-301},
      {"0." + Repeat('0', 400) + "1e500", 1e99},
      {"1" + Repeat('0', 1000) + "e-1000", 1.0},
      {"1." + Repeat('0', 2000) + "1", 1.0},
      {"0." + Repeat('0', 400) + "1", 0.0},
      {"9" + Repeat('9', 1000) + "e-1001", 1.0},
  };
  for (const auto& c : cases) {
    const double got = DecimalToDouble(c.text);
    EXPECT_EQ(Bits(got), Bits(c.value)) << Shown(c.text) << " read as " << std::hexfloat << got << ", not " << c.value;
  }
}

// What strtod makes of a text that is all number.
double LibraryValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// x as printf's %e writes it, with `precision` digits after the point.
std::string Printed(int precision, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision, x);
  return buf;
}

// Strings aimed at every exponent range and at the rounding boundaries:
// float64s printed short and long, random digits with the point anywhere,
// halfway points exact, a little above and a little below, and mantissas
// longer than the digits the reader keeps.
TEST(DecimalToDouble, ReadsAsTheCLibraryDoes) {
  std::mt19937_64 random(20261225);
  auto below = [&](uint64_t n) { return static_cast<int>(random() % n); };
  auto anyFloat = [&] {
    double x;
    do x = std::bit_cast<double>(random() >> 1);
    while (!std::isfinite(x));
    return x;
  };
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + below(10));
    return s;
  };
  std::vector<std::string> texts;
  for (int i = 0; i < 120000; ++i) {
    const double x = anyFloat();
    texts.push_back(Printed(16, x));
    texts.push_back(Printed(below(25), x));
  }
  for (int i = 0; i < 100000; ++i) {
    const std::string d = digits(1 + below(30));
    const size_t point = static_cast<size_t>(below(static_cast<int>(d.size()) + 1));
    texts.push_back(d.substr(0, point) + "." + d.substr(point) + "e" + std::to_string(below(700) - 360));
  }
  for (int i = 0; i < 12000; ++i) {
    const double x = i % 4 == 0 ? std::ldexp(1.0 + below(1000), -1074) : anyFloat();  // a quarter subnormal
    const Scientific half = HalfwayAbove(x);
    texts.push_back(half.Text());
    texts.push_back(half.Then(Repeat('0', static_cast<size_t>(below(900))) + "1").Text());
    texts.push_back(half.Then(digits(below(200))).Text());
    texts.push_back(half.Cut(1 + static_cast<size_t>(below(static_cast<int>(half.digits.size())))).Text());
  }
  int wrong = 0;
  for (const std::string& text : texts) {
    const double want = LibraryValue(text), got = DecimalToDouble(text);
    if (Bits(got) != Bits(want) && ++wrong <= 10)
      ADD_FAILURE() << Shown(text) << " read as " << std::hexfloat << got << ", the C library reads " << want;
  }
  EXPECT_EQ(wrong, 0) << "of " << texts.size();
}

}  // namespace
