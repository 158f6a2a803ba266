// The water's wave noise: its own random sequence, the octave groups that are sampled, the
// tiling of the fixed-point coordinates and the size of the heights.
#include "render/effects/WaveNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

constexpr float kStrength = 0.25f;

// The world's default water: falloff 0.25, speed 1, multiplier 1.27, 8 octaves.
std::unique_ptr<WaveNoise> MakeNoise(float octaves, float falloff = 0.25f, float strength = kStrength) {
  return std::make_unique<WaveNoise>(falloff, 1.0f, 1.27f, octaves, strength);
}

void Advance(WaveNoise& noise, float time) {
  noise.SetTime(time);
  noise.Update();
}

TEST(WaveNoiseTest, TheSequenceStartsFromSeedOneAndFeedsTheFrames) {
  WaveNoise::SeedRandom(1);
  const std::int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (std::int32_t value : expected) EXPECT_EQ(WaveNoise::NextRandom(), value);

  // Frame 0 smooths the first 256 draws, rows along z, with wrap-around at the edges.
  WaveNoise::SeedRandom(1);
  const auto noise = MakeNoise(8.0f);
  EXPECT_NEAR(noise->GetFrameValue(0, 0, 0), -17234, 1);
  EXPECT_NEAR(noise->GetFrameValue(0, 0, 1), -6288, 1);
  EXPECT_NEAR(noise->GetFrameValue(0, 1, 0), -17816, 1);
  EXPECT_NEAR(noise->GetFrameValue(0, 5, 9), 7565, 1);
}

TEST(WaveNoiseTest, TwoSurfacesGetDifferentFrames) {
  const auto first = MakeNoise(8.0f);
  const auto second = MakeNoise(8.0f);
  int differing = 0;
  for (int frame = 0; frame < WaveNoise::kFrameCount; ++frame) {
    if (first->GetFrameValue(frame, 3, 4) != second->GetFrameValue(frame, 3, 4)) ++differing;
  }
  EXPECT_GT(differing, WaveNoise::kFrameCount / 2);
}

TEST(WaveNoiseTest, FewerThanFourOctavesAreFlat) {
  const float flat[] = {3.0f, 3.9f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float octaves : flat) {
    const auto noise = MakeNoise(octaves);
    EXPECT_LT(noise->GetOctaves(), 4) << octaves;
    Advance(*noise, 2.5f);
    for (std::int32_t x = -50000; x < 600000; x += 12345) {
      EXPECT_EQ(noise->ValueNoise(x, x / 3), 0.0f) << octaves << " at " << x;
    }
  }
}

TEST(WaveNoiseTest, SixOctavesSampleOnlyTheFirstGroup) {
  // With falloff 1 every octave weighs 1 / octaves, so six octaves are four at 4/6 the size
  // unless octaves 4 and 5 add something; eight octaves do add their second group.
  WaveNoise::SeedRandom(7);
  const auto six = MakeNoise(6.0f, 1.0f);
  WaveNoise::SeedRandom(7);
  const auto four = MakeNoise(4.0f, 1.0f);
  WaveNoise::SeedRandom(7);
  const auto eight = MakeNoise(8.0f, 1.0f);
  Advance(*six, 3.3f);
  Advance(*four, 3.3f);
  Advance(*eight, 3.3f);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(six->GetWeight(i), 1.0f / 6.0f);

  float largestEightDifference = 0.0f;
  for (std::int32_t x = 0; x < 600000; x += 7919) {
    const std::int32_t z = x * 3 + 1000;
    EXPECT_NEAR(six->ValueNoise(x, z) * 6.0f / 4.0f, four->ValueNoise(x, z), 0.002f * kStrength) << x;
    largestEightDifference =
        std::max(largestEightDifference, std::fabs(eight->ValueNoise(x, z) * 8.0f / 4.0f - four->ValueNoise(x, z)));
  }
  EXPECT_GT(largestEightDifference, 0.05f * kStrength);
}

TEST(WaveNoiseTest, CoordinatesTileOverThePeriod) {
  const auto noise = MakeNoise(16.0f);
  Advance(*noise, 11.0f);
  const std::int32_t kLast = 128 * 4096 - 1;
  struct Pair {
    std::int32_t a;
    std::int32_t b;
  };
  // The extremes shift past bit 31 in the finer groups.
  const Pair pairs[] = {{-1, kLast}, {std::numeric_limits<std::int32_t>::min(), 0},
                        {std::numeric_limits<std::int32_t>::max(), kLast}, {-300000, 224288}};
  for (const Pair& p : pairs) {
    EXPECT_EQ(noise->ValueNoise(p.a, 777), noise->ValueNoise(p.b, 777)) << p.a;
    EXPECT_EQ(noise->ValueNoise(777, p.a), noise->ValueNoise(777, p.b)) << p.a;
  }
  EXPECT_NE(noise->ValueNoise(200000, 777), noise->ValueNoise(0, 777));  // not constant
}

TEST(WaveNoiseTest, AnyFiniteCoordinateConvertsWrapped) {
  struct Case {
    float scaled;
    std::int32_t fixed;
  };
  const Case cases[] = {
      {0.75f, 0},        {-1.5f, -1},         {524289.0f, 1},
      {524287.5f, 524287}, {524288.0f, 0},    {-524288.0f, 0},      // either side of one period
      {3.0e9f, 24064},   {-3.0e9f, -24064},   {1099511627776.0f, 0},  // 2^40
      {std::numeric_limits<float>::infinity(), 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WaveNoise::FixedCoordinate(c.scaled), c.fixed) << c.scaled;
}

TEST(WaveNoiseTest, HeightsStayWithinTheStrength) {
  const auto noise = MakeNoise(8.0f);
  for (float time : {0.0f, 0.4f, 17.3f, 250.0f}) {
    Advance(*noise, time);
    float largest = 0.0f;
    for (std::int32_t z = 0; z < 524288; z += 4099) {
      for (std::int32_t x = 0; x < 524288; x += 4099) {
        const float h = noise->ValueNoise(x, z);
        EXPECT_LE(std::fabs(h), kStrength) << time << " at " << x << ", " << z;
        largest = std::max(largest, std::fabs(h));
      }
    }
    EXPECT_GT(largest, 0.05f * kStrength) << time;  // not flat
  }
}

TEST(WaveNoiseTest, OctavesAreClampedToTheFourPackedTables) {
  const auto noise = MakeNoise(40.0f, 1.0f);
  EXPECT_EQ(noise->GetOctaves(), WaveNoise::kMaxOctaves);
  Advance(*noise, 1e9f);  // a clock far past the frame count wraps too
  EXPECT_FLOAT_EQ(noise->GetWeight(15), 1.0f / 16.0f);
  EXPECT_EQ(noise->GetWeight(16), 0.0f);
  EXPECT_TRUE(std::isfinite(noise->ValueNoise(12345, -54321)));
}

}  // namespace
