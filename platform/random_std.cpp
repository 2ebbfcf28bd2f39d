#include "platform/random_std.h"

#include <cstdint>
#include <cstring>

namespace platform {

void StdRandom::Seed(double seed) {
  // Seeds that differ only in the fraction (the clock's hundredths) must
  // differ, and a seed given again (a reseed from the clock before every draw
  // comes many times within one hundredth) must not repeat the last draw: the
  // seed is mixed into the running state.
  uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  engine_.seed(static_cast<uint32_t>(bits ^ (bits >> 32)) ^ static_cast<uint32_t>(engine_()));
}

double StdRandom::Next() {
  return static_cast<double>(engine_() >> 8) / 16777216.0;  // 24 bits: strictly below 1
}

}  // namespace platform
