/*
 * Checks the packing of unit floats into a 0xAARRGGBB word and the way back, with x in the red
 * byte and w in alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "MathTestHelpers.h"
#include "foundation/math/Color.h"

namespace {

TEST(Color, FloatsPackWithClampAndTruncation) {
  struct Case {
    Vector4 colour;
    uint32_t packed3;  // Vector3ToColor of x, y, z: alpha forced to 0xFF
    uint32_t packed4;
  };
  // Clamping comes before the scaling by 255.5, so 2.0 packs as 255. Truncation then turns 0.998,
  // at 254.99, into 254 and 0.999, at 255.24, into 255.
  const Case cases[] = {
      {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u, 0xFFFF7F00u},   // 0.5 * 255.5 truncates to 127
      {{0.999f, 0.999f, 0.999f, 0.999f}, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {{2.0f, -1.0f, 0.25f, 0.0f}, 0xFFFF003Fu, 0x00FF003Fu},
      {{0.0f, 0.0f, 0.0f, 0.5f}, 0xFF000000u, 0x7F000000u},
      {{1.0f / 255.0f, 0.001f, 0.998f, -3.0f}, 0xFF0100FEu, 0x000100FEu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vector3ToColor(c.colour.XYZ()), c.packed3) << c.colour;
    EXPECT_EQ(Vector4ToColor(c.colour), c.packed4) << c.colour;
  }
}

TEST(Color, NotANumberPacksAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Comparisons with NaN are false, so a clamp can let it through, and converting it to an integer
  // is undefined in C++; the packing must give 0 instead.
  EXPECT_EQ(Vector4ToColor({nan, 1.0f, nan, nan}), 0x0000FF00u);
}

TEST(Color, PackedUnpacksToUnitFloats) {
  EXPECT_TRUE(Near(ColorToVector4(0x80FF0000u), {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}, 1e-6f));
  EXPECT_TRUE(Near(ColorToVector3(0x12336699u), {0.2f, 0.4f, 0.6f}, 1e-6f));
}

TEST(Color, EveryByteSurvivesARoundTrip) {
  for (uint32_t b = 0; b < 256; ++b) {
    const uint32_t packed = b << 24 | (255 - b) << 16 | b << 8 | (b ^ 0x5A);
    // The trip is exact because b / 255 * 255.5 is b + b / 510, at most half a step above b, so
    // truncation returns b.
    EXPECT_EQ(Vector4ToColor(ColorToVector4(packed)), packed) << b;
    EXPECT_EQ(Vector3ToColor(ColorToVector3(packed)), packed | 0xFF000000u) << b;
  }
}

}  // namespace
