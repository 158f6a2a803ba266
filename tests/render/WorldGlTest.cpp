// A world area written by the world builder, loaded through the area load and drawn by the
// scene draw on the OpenGL device, offscreen: the scene target read back shows the wall and
// the floor where the camera's projection puts them, and the clear colour above them.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include "WorldAreaTestSupport.h"
#include "WorldGlTestSupport.h"
#include "tools/worldbuild/WorldBuilder.h"

namespace {

using namespace world_area_test;
using namespace world_gl_test;

class WorldGl : public WorldGlTest {
 protected:
  // The builder's wall area, written into a level folder of the test's own.
  bool OpenWall() {
    EXPECT_TRUE(WorldBuilder::WriteArea(WallArea("Wall"), level_.Path(), ""));
    return OpenWorld(level_.Path(), "Wall");
  }
  // White vertices over the white default texel, unfogged.
  static bool IsLitWorld(const GlPixel& c) { return c.r > 128 && c.g > 128 && c.b > 128 && c.a > 128; }

  FileTestFolder level_;
};

TEST_F(WorldGl, TheWallAndTheFloorShowWhereTheCameraLooksAndTheClearColourAboveThem) {
  if (!OpenWall()) {
    if (renderer_ == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    FAIL() << "the area did not load";
  }
  // Eye height 5 in front of the wall, looking straight at it (+z).
  PlaceCamera(Vector3{0.0f, 5.0f, 0.0f}, Vector3{0.0f, 5.0f, 1.0f});
  const GlImage image = DrawFrame();
  ASSERT_EQ(image.width, renderer_->GetSceneWidth());
  ASSERT_EQ(image.height, renderer_->GetSceneHeight());

  // The wall spans x -10..10, y 0..10 at z 20; its projected rectangle, shrunk by a margin.
  const Pixel topLeft = Project(Vector3{-10.0f, 10.0f, 20.0f});
  const Pixel bottomRight = Project(Vector3{10.0f, 0.0f, 20.0f});
  ASSERT_LT(topLeft.x, bottomRight.x);
  ASSERT_LT(topLeft.y, bottomRight.y);
  ASSERT_GT(topLeft.y, 8) << "the wall's top must leave room for the clear colour above it";
  const int margin = 3;
  int wallPixels = 0;
  for (int y = topLeft.y + margin; y <= bottomRight.y - margin; y += 2) {
    for (int x = topLeft.x + margin; x <= bottomRight.x - margin; x += 2) {
      EXPECT_TRUE(IsLitWorld(image.At(x, y))) << "wall pixel " << x << "," << y << " is " << image.At(x, y);
      ++wallPixels;
    }
  }
  EXPECT_GT(wallPixels, 50);

  // The floor in front of the wall, below the wall's foot.
  const Pixel floor = Project(Vector3{0.0f, 0.0f, 16.0f});
  ASSERT_GT(floor.y, bottomRight.y + margin);
  EXPECT_TRUE(IsLitWorld(image.At(floor.x, floor.y))) << "floor pixel " << floor.x << "," << floor.y << " is "
                                                    << image.At(floor.x, floor.y);

  // Above the wall nothing was drawn: the clear colour, in a band clear of the wall's edge.
  for (int y = 0; y < topLeft.y - margin; y += 2) {
    for (int x = 0; x < image.width; x += 4) {
      EXPECT_TRUE(IsClear(image.At(x, y))) << "sky pixel " << x << "," << y << " is " << image.At(x, y);
    }
  }
}

}  // namespace
