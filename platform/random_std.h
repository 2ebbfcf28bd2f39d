// The standard generator behind platform::Random.
#pragma once

#include <random>

#include "platform/random.h"

namespace platform {

class StdRandom : public Random {
 public:
  void Seed(double seed) override;
  double Next() override;

 private:
  std::mt19937 engine_{0};
};

}  // namespace platform
