// The door's generator behind platform::Random: 64 bits of state (SplitMix64),
// cheap to seed, since the game seeds it from the clock before every draw.
#pragma once

#include <cstdint>

#include "platform/random.h"

namespace platform {

class StdRandom : public Random {
 public:
  void Seed(double seed) override;
  double Next() override;

 private:
  uint64_t state_ = 0;
};

}  // namespace platform
