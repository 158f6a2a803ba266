#pragma once

// Repeatable random numbers and a rolling ground for the collision benchmarks.

#include <cmath>
#include <cstdint>

namespace bench_terrain {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  float Uniform(float lo, float hi) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * float((state_ >> 40) * 0x1.0p-24);
  }

 private:
  uint64_t state_;
};

// The ground height at (x, z): gentle hills with a finer ripple.
inline float Ground(float x, float z) {
  return 6.0f * std::sin(x * 0.03f) * std::cos(z * 0.025f) + 2.0f * std::sin(x * 0.11f + z * 0.07f);
}

}  // namespace bench_terrain
