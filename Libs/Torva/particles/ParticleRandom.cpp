/*
 * Keeps one lazily seeded generator state; every draw and every seeding goes through Step, which
 * changes the state it is given.
 */
#include "particles/ParticleRandom.h"

#include <bit>

#include "platform/ClockSource.h"

namespace {

ParticleRandomState SeededState(std::int64_t calendarSeconds) {
  const auto seconds = static_cast<std::uint64_t>(calendarSeconds);
  ParticleRandomState state;
  // Always odd, so x never starts at 0; x and c both 0 would yield 0 for ever. 5 seconds gives x =
  // 11 and c = 0.
  state.x = static_cast<std::uint32_t>(seconds) * 2u + 1u;
  state.c = static_cast<std::uint32_t>(seconds >> 32) >> 2;
  ParticleRandom::Step(state);
  return state;
}

// Seeded on first use, so no static initialiser elsewhere can draw from an unseeded state.
ParticleRandomState& State() {
  static ParticleRandomState state = SeededState(platform::GetClockSource().GetCalendarTime());
  return state;
}

}  // namespace

float ParticleRandom::Step(ParticleRandomState& state) {
  const std::uint64_t product = std::uint64_t{state.x} * kMultiplier + state.c;
  state.x = static_cast<std::uint32_t>(product);
  state.c = static_cast<std::uint32_t>(product >> 32);
  // The top 23 bits become the mantissa of a float in [1, 2), and 1 is taken off: x = 0x80000000
  // gives 1.5 - 1 = 0.5.
  return std::bit_cast<float>((state.x >> 9) | 0x3F800000u) - 1.0f;
}

float ParticleRandom::NextFloat() { return Step(State()); }

void ParticleRandom::Seed(std::int64_t calendarSeconds) { State() = SeededState(calendarSeconds); }

ParticleRandomState ParticleRandom::GetState() { return State(); }

void ParticleRandom::SetState(ParticleRandomState state) { State() = state; }
