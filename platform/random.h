// Pseudo-random numbers: seeded from the time of day, uniform in [0, 1).
#pragma once

namespace platform {

class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(double seed) = 0;
  virtual double Next() = 0;
};

}  // namespace platform
