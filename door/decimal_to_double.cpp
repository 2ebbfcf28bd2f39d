#include "door/decimal_to_double.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace door {
namespace {

// The value is held exactly in decimal and scaled by powers of two until its
// 53 leading bits are an integer, which is then rounded. Only the leading
// digits are kept (90 limbs of 9, at least 802 digits), the rest reduced to
// "something more" (`truncated`): every point a rounding can hinge on (a
// float64, or the halfway point between two neighbours) has at most 767
// significant digits at every step, so cutting below the kept digits never
// moves the value past one of them.
constexpr int kLimbs = 90;
constexpr uint64_t kBase = 1000000000;  // a limb holds 9 digits
// A limb (below 2^30) shifted by at most 29 bits plus the carry fits in 64
// bits, and 2^29 stays below one limb's worth.
constexpr int kMaxStep = 29;
// Decimal exponents past these are infinity or 0 whatever the digits.
constexpr int64_t kPointAboveAll = 310;   // 10^309 > the largest float64
constexpr int64_t kPointBelowAll = -330;  // 10^-331 < half the smallest
// Exponent digits are read up to this; beyond it no text is long enough to
// bring the value back into range.
constexpr int64_t kExponentCap = int64_t{1} << 50;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 0.L[0] L[1] ... L[count-1] x 10^(9 point) in limbs of 9 digits, L[0] not 0,
// no trailing zero limbs; zero when count is 0.
struct Decimal {
  uint32_t limb[kLimbs + 1];  // room for the limb a doubling adds
  int count = 0;
  int point = 0;
  bool truncated = false;

  void Trim() {
    while (count > 0 && limb[count - 1] == 0) --count;
    if (count == 0) point = 0;
  }

  void Keep(int limbs) {
    for (int i = kLimbs; i < limbs; ++i) truncated = truncated || limb[i] != 0;
    count = std::min(limbs, kLimbs);
    Trim();
  }

  // Times 2^bits, 1 <= bits <= kMaxStep: from the last limb up, each written
  // one place further right; the carry is the new first limb.
  void Double(int bits) {
    uint64_t carry = 0;
    for (int r = count - 1; r >= 0; --r) {
      const uint64_t n = (uint64_t{limb[r]} << bits) + carry;
      limb[r + 1] = static_cast<uint32_t>(n % kBase);
      carry = n / kBase;
    }
    limb[0] = static_cast<uint32_t>(carry);
    int limbs = count + 1;
    if (carry != 0) {
      ++point;
    } else {
      std::memmove(limb, limb + 1, sizeof limb[0] * static_cast<size_t>(count));
      --limbs;
    }
    Keep(limbs);
  }

  // Divided by 2^bits, 1 <= bits <= kMaxStep: long division from the first
  // limb; it ends, as a binary fraction's decimal form does.
  void Halve(int bits) {
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    uint64_t n = 0;
    int r = 0;
    for (; n >> bits == 0; ++r) n = n * kBase + (r < count ? limb[r] : 0);
    point -= r - 1;
    int w = 0;
    while (true) {
      const uint64_t quotient = n >> bits;
      n &= mask;
      if (w < kLimbs)
        limb[w++] = static_cast<uint32_t>(quotient);
      else
        truncated = truncated || quotient != 0;
      if (r < count)
        n = n * kBase + limb[r++];
      else if (n == 0)
        break;
      else
        n *= kBase;
    }
    count = w;
    Trim();
  }

  // Times 2^bits, either way.
  void Scale(int bits) {
    for (int left = bits; left > 0; left -= kMaxStep) Double(std::min(left, kMaxStep));
    for (int left = -bits; left > 0; left -= kMaxStep) Halve(std::min(left, kMaxStep));
  }

  // The integer nearest the value (below 10^18), a half to the even one.
  uint64_t Rounded() const {
    if (point < 0) return 0;  // below 10^-9
    uint64_t n = 0;
    for (int i = 0; i < point; ++i) n = n * kBase + (i < count ? limb[i] : 0);
    const uint32_t next = point < count ? limb[point] : 0;
    constexpr uint32_t kHalf = kBase / 2;
    const bool more = truncated || point + 1 < count;
    const bool up = next > kHalf || (next == kHalf && (more || (n & 1) != 0));
    return n + (up ? 1 : 0);
  }
};

double ToDouble(Decimal& v) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  int exponent = 0;  // value = v x 2^exponent
  // Into [0.5, 1): never past 1 on the way up, nor below 0.5 on the last
  // step down.
  while (v.point > 0) {
    const int bits = v.point > 1 ? kMaxStep : std::bit_width(v.limb[0]);
    v.Scale(-bits);
    exponent += bits;
  }
  while (v.point < 0 || v.limb[0] < kBase / 2) {
    int bits = kMaxStep;
    if (v.point == 0)  // below (limb + 1) / 10^9: the most that keeps it under 1
      for (bits = 1; (uint64_t{v.limb[0]} + 1) << (bits + 1) <= kBase;) ++bits;
    v.Scale(bits);
    exponent -= bits;
  }
  // The float64 is 1.f x 2^(exponent - 1).
  --exponent;
  if (exponent < -1022) {  // a subnormal: fewer bits after the point
    v.Scale(exponent + 1022);
    exponent = -1022;
  }
  if (exponent > 1023) return kInfinity;
  v.Scale(53);
  uint64_t mantissa = v.Rounded();
  if (mantissa == uint64_t{1} << 53) {  // rounded up into the next binade
    mantissa >>= 1;
    if (++exponent > 1023) return kInfinity;
  }
  const uint64_t hidden = uint64_t{1} << 52;
  const uint64_t biased = (mantissa & hidden) != 0 ? static_cast<uint64_t>(exponent + 1023) : 0;
  return std::bit_cast<double>((mantissa & (hidden - 1)) | (biased << 52));
}

}  // namespace

double DecimalToDouble(std::string_view text) {
  // The number's extent and its decimal point: value = 0.d1 d2 ... x 10^point,
  // d1 its first digit that is not 0.
  constexpr size_t kNone = std::string_view::npos;
  size_t first = kNone, i = 0;
  int64_t point = 0;
  bool afterPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    if (first == kNone && c == '0') {  // a leading zero only places the point
      if (afterPoint) --point;
      continue;
    }
    if (first == kNone) first = i;
    if (!afterPoint) ++point;
  }
  const size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    const bool minus = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    int64_t exponent = 0;
    for (; j < text.size() && IsDigit(text[j]); ++j)
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[j] - '0');
    point += minus ? -exponent : exponent;
  }
  if (first == kNone) return 0;
  if (point > kPointAboveAll) return std::numeric_limits<double>::infinity();
  if (point < kPointBelowAll) return 0;

  // The digits in limbs whose edges fall 9 digits apart from the point.
  Decimal v;
  const int decimalPoint = static_cast<int>(point);
  v.point = decimalPoint > 0 ? (decimalPoint + 8) / 9 : -(-decimalPoint / 9);
  int filled = 9 * v.point - decimalPoint;  // zeros before d1 in its limb
  uint32_t limb = 0;
  for (size_t k = first; k < end; ++k) {
    if (text[k] == '.') continue;
    const int digit = text[k] - '0';
    if (v.count == kLimbs) {
      v.truncated = v.truncated || digit != 0;
      continue;
    }
    limb = limb * 10 + static_cast<uint32_t>(digit);
    if (++filled == 9) {
      v.limb[v.count++] = limb;
      limb = 0;
      filled = 0;
    }
  }
  if (filled > 0 && v.count < kLimbs) {
    for (; filled < 9; ++filled) limb *= 10;
    v.limb[v.count++] = limb;
  }
  v.Trim();
  return ToDouble(v);
}

}  // namespace door
