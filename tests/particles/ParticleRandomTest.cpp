/*
 * Checks how a calendar time becomes the particle generator's state and how each step of that
 * state becomes a float. The state is shared by the whole program, so each test sets it before
 * reading it.
 */
#include "particles/ParticleRandom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/CoreSystem.h"

namespace {

TEST(ParticleRandom, SeedsFromTheCalendarTimeAndDiscardsOneDraw) {
  const int64_t seconds = (int64_t{0x12345678} << 32) | 0x9ABCDEF0;
  ParticleRandom::Seed(seconds);
  // x = 2 * low + 1, c = high >> 2, then one step of x * 2131995753 + c.
  const uint64_t product = uint64_t{0x9ABCDEF0u * 2u + 1u} * 2131995753u + (0x12345678u >> 2);
  // The doubled low word wraps at 32 bits, from 0x9ABCDEF0 to 0x3579BDE0, before the 1 is added.
  EXPECT_EQ(ParticleRandom::GetState(),
            (ParticleRandomState{static_cast<uint32_t>(product), static_cast<uint32_t>(product >> 32)}));
}

TEST(ParticleRandom, DrawsAre23BitFractionsAndLeaveTheCoreGeneratorAlone) {
  ParticleRandom::SetState({1u, 0u});
  const RandomState core = CoreSystem::Instance().GetRandomState();
  float previous = -1.0f;
  for (int i = 0; i < 1000; ++i) {
    const float u = ParticleRandom::NextFloat();
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    EXPECT_EQ(u * 8388608.0f, std::floor(u * 8388608.0f));  // a multiple of 2^-23
    EXPECT_NE(u, previous);
    previous = u;
  }
  EXPECT_EQ(CoreSystem::Instance().GetRandomState(), core);
  ParticleRandomState state{1u, 0u};
  // One step from x = 1, c = 0 leaves x = 2131995753, whose top 23 bits become the mantissa of a
  // float in [1, 2).
  EXPECT_EQ(ParticleRandom::Step(state), std::bit_cast<float>((2131995753u >> 9) | 0x3F800000u) - 1.0f);
}

}  // namespace
