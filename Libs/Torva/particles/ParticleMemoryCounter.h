#pragma once

// Particle memory in use, in 4096-byte pages. The particle-effect cache owns the one
// counter and lends it through the core system's slot; emitters count what they take
// and give back while the slot is set.

#include <cstdint>

struct ParticleMemoryCounter {
  std::uint32_t peakPages = 0;
  std::uint32_t currentPages = 0;
};
