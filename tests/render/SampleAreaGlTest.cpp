// The sample area the program shows, loaded from the generated data folder and drawn on the OpenGL device
// offscreen from where the program's camera flies: the tower, the pillar and the floors read
// back in their own colours where the projection puts them, the clear colour above the area.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "WorldGlTestSupport.h"
#include "SourceRoot.h"

namespace {

// The generated data folder.
const std::filesystem::path kData = GeneratedDataRoot();

using namespace world_gl_test;

using SampleAreaGl = WorldGlTest;

// The prelit colour of a face (its description colour, shaded by facing) over the white
// default texel: each channel within a margin of the description colour times the shade.
void ExpectFaceColour(const GlImage& image, Pixel at, float r, float g, float b, const char* what) {
  const GlPixel c = image.At(at.x, at.y);
  EXPECT_GT(c.a, 200.0f) << what;
  // Shades run from 0.5 (turned from the sky) to 1; the hue is what tells the faces apart.
  const float shade = std::max({c.r / (r * 255.0f), c.g / (g * 255.0f), c.b / (b * 255.0f)});
  EXPECT_GE(shade, 0.45f) << what << " reads " << c;
  EXPECT_LE(shade, 1.05f) << what << " reads " << c;
  EXPECT_NEAR(c.r, r * 255.0f * shade, 12.0f) << what << " reads " << c;
  EXPECT_NEAR(c.g, g * 255.0f * shade, 12.0f) << what << " reads " << c;
  EXPECT_NEAR(c.b, b * 255.0f * shade, 12.0f) << what << " reads " << c;
}

TEST_F(SampleAreaGl, TheAreaShowsWhereTheProgramsCameraLooks) {
  if (!OpenWorld(kData.string(), "Sample")) {
    if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    FAIL() << "the sample area did not load";
  }
  // Where the program's camera passes: high above, looking down at the area's middle.
  PlaceCamera(Vector3{14.0f + 24.0f * std::cos(0.6f), 14.0f, 8.0f + 24.0f * std::sin(0.6f)},
              Vector3{14.0f, 0.0f, 8.0f});
  const GlImage image = DrawFrame();

  // Colours of data-src/Area_Sample.world.tdf.
  ExpectFaceColour(image, Project(Vector3{22.0f, 8.0f, 6.0f}), 0.45f, 0.30f, 0.55f, "the tower's top");
  ExpectFaceColour(image, Project(Vector3{8.0f, 2.0f, 8.0f}), 0.70f, 0.25f, 0.18f, "the pillar's top");
  ExpectFaceColour(image, Project(Vector3{3.0f, 0.0f, 12.0f}), 0.55f, 0.48f, 0.35f, "the courtyard floor");
  ExpectFaceColour(image, Project(Vector3{25.5f, 0.0f, 5.0f}), 0.35f, 0.45f, 0.55f, "the hall floor");
  // Nothing is drawn in the sky's corner.
  EXPECT_TRUE(IsClear(image.At(4, 4))) << image.At(4, 4);
}

}  // namespace
