#pragma once

// The particle code's own random generator: multiply-with-carry over two 32-bit words,
// separate from the core's NextRandom so particle draws never disturb game logic. One
// process-wide state, seeded from the calendar time before its first draw; main thread
// only (surfaces and random controllers draw while emitters step).

#include <cstdint>

struct ParticleRandomState {
  std::uint32_t x = 0;
  std::uint32_t c = 0;
  bool operator==(const ParticleRandomState&) const = default;
};

class ParticleRandom {
 public:
  static constexpr std::uint32_t kMultiplier = 2131995753u;

  // A value in [0, 1) carrying 23 random bits.
  static float NextFloat();

  // x = 2 * low word + 1, c = high word >> 2, then one draw thrown away.
  static void Seed(std::int64_t calendarSeconds);
  // Tests pin the sequence with these.
  static ParticleRandomState GetState();
  static void SetState(ParticleRandomState state);

  // One step of the generator and the float it yields; pure.
  static float Step(ParticleRandomState& state);
};
