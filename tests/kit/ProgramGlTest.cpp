// The program's own frame, started through the kit in a shop level that is the sample
// area, drawn on the OpenGL device offscreen once the load screen has faded, read back
// from the scene target: what stands in front must cover what stands
// behind, and points land where the 16:9 frame's projection puts them. Skipped where no
// GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/KitProgramFixture.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "scene/TorvaCamera.h"

namespace {

struct Pixel {
  int x = 0;
  int y = 0;
};

// The faces' hues in data-src/Area_Sample.world.tdf: only the tower has blue and red over green
// (the warm sun that lights the world narrows its blue lead over red).
bool IsTower(const GlPixel& c) { return c.b > c.g + 15.0f && c.r > c.g + 15.0f; }
// The hall's walls: red over green over blue.
bool IsHallWall(const GlPixel& c) { return c.r > c.g + 3.0f && c.g > c.b + 8.0f; }

class ProgramGl : public ProgramTest {
protected:

  // The program on screen, its shop level loaded and faded in, then one frame. False (and
  // the test skips) where no GL 4.5 device can be made.
  bool StartAndRunAFrame() {
    if (!StartAndLoad(false)) {
      skipReason_ = error_;
      return false;
    }
    EXPECT_TRUE(kit_.Session().GetResult().onScreen);
    PlaceCamera();
    EXPECT_TRUE(RunFramesUntilTheLoadScreenIsGone());
    return kit_.Step();
  }

  // The scene target as the frame left it, rows top first.
  GlImage ReadSceneTarget() {
    TorvaRenderer* renderer = Renderer();
    return ReadGpuTexture(*renderer, renderer->GetSceneTarget()->GetColorTexture());
  }


  // Where a world point lands in the scene target through the camera's view and a
  // perspective of the camera's lens with the scene target's own aspect.
  Pixel Project(const Vector3& world) {
    TorvaCamera& camera = *camera_;
    Matrix4 view;
    camera.GetViewMatrix(view);
    const TorvaRenderer& renderer = *Renderer();
    const float width = static_cast<float>(renderer.GetSceneWidth());
    const float height = static_cast<float>(renderer.GetSceneHeight());
    const float cot = 1.0f / std::tan(camera.fieldOfView * 0.5f);
    const float p[4] = {world.x, world.y, world.z, 1.0f};
    float v[4] = {};
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) v[j] += p[i] * view.m[i][j];
    }
    // Left-handed, row vectors: w is the view depth.
    const float x = v[0] * cot / v[2];
    const float y = v[1] * cot * (width / height) / v[2];
    return {static_cast<int>((x + 1.0f) * 0.5f * width), static_cast<int>((1.0f - y) * 0.5f * height)};
  }

  OffscreenGl gl_;
  std::string skipReason_;
};

TEST_F(ProgramGl, TheTowerStandsInFrontOfTheHallsFarWall) {
  if (!StartAndRunAFrame()) {
    if (Renderer() == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    FAIL() << "the program did not run the sample area: " << skipReason_;
  }
  const GlImage image = ReadSceneTarget();
  ASSERT_GT(image.width, 0);

  // The far wall shows beside the tower, so it is drawn in this frame.
  const Pixel wall = Project(Vector3{17.5f, 2.0f, 12.0f});
  EXPECT_TRUE(IsHallWall(image.At(wall.x, wall.y))) << "the far wall reads " << image.At(wall.x, wall.y);
  // From the camera's start the far wall is right behind these points of the tower's front,
  // and the near wall's top right in front of the tower's foot. Whichever the order the
  // zones draw in, without the depth test one of the two would paint over the other.
  for (const Vector3& front : {Vector3{20.6f, 5.5f, 4.0f}, Vector3{22.0f, 5.0f, 4.0f}, Vector3{23.4f, 6.0f, 4.0f}}) {
    const Pixel at = Project(front);
    EXPECT_TRUE(IsTower(image.At(at.x, at.y)))
        << "the tower's front at " << front.x << "," << front.y << " reads " << image.At(at.x, at.y);
  }
  for (const Vector3& near : {Vector3{19.6f, 3.7f, -0.5f}, Vector3{20.6f, 3.6f, -0.5f}, Vector3{21.4f, 3.8f, -0.5f}}) {
    const Pixel at = Project(near);
    EXPECT_TRUE(IsHallWall(image.At(at.x, at.y)))
        << "the near wall at " << near.x << "," << near.y << " reads " << image.At(at.x, at.y);
  }
}

TEST_F(ProgramGl, PointsLandWhereTheSixteenByNineFrameProjectsThem) {
  if (!StartAndRunAFrame()) {
    if (Renderer() == nullptr) GTEST_SKIP() << "no OpenGL 4.5 device: " << skipReason_;
    FAIL() << "the program did not run the sample area: " << skipReason_;
  }
  const GlImage image = ReadSceneTarget();
  ASSERT_GT(image.width, 0);
  // The letterboxed scene target of the 1280 x 800 window is 16:9.
  EXPECT_NEAR(static_cast<float>(image.width) / static_cast<float>(image.height), 16.0f / 9.0f, 0.01f);

  // Two outlines far above and below the middle of the frame, where a squashed projection
  // would move them most: scanning down the column through the middle of the tower's top
  // back edge, the tower starts where that edge projects; scanning up through the middle of
  // the foot of the hall's near wall, the wall starts where its foot projects.
  const struct {
    const char* what;
    Vector3 point;
    int step;  // the scan's direction: 1 down, -1 up
    bool (*is)(const GlPixel&);
  } edges[] = {
      {"the tower top's back edge", Vector3{22.0f, 8.0f, 8.0f}, 1, IsTower},
      {"the near wall's foot", Vector3{22.0f, 0.0f, -0.5f}, -1, IsHallWall},
  };
  for (const auto& edge : edges) {
    const Pixel expected = Project(edge.point);
    int found = -1;
    for (int y = expected.y - 60 * edge.step; y >= 0 && y < image.height && found < 0; y += edge.step) {
      if (edge.is(image.At(expected.x, y))) found = y;
    }
    EXPECT_NEAR(found, expected.y, 2) << edge.what << " at column " << expected.x;
  }
}

}  // namespace
