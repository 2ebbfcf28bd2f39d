#include "platform/random_std.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// SplitMix64's finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

void StdRandom::Seed(double seed) {
  // Seeds that differ only in the fraction (the clock's hundredths) must
  // differ, and a seed given again (a reseed from the clock before every draw
  // comes many times within one hundredth) must not repeat the last draw: the
  // seed is mixed into the running state.
  uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  state_ = Mix(state_ ^ Mix(bits + kGolden));
}

double StdRandom::Next() {
  state_ += kGolden;
  return static_cast<double>(Mix(state_) >> 40) / 16777216.0;  // 24 bits: strictly below 1
}

}  // namespace platform
