#include <gtest/gtest.h>

#include "render/device/RendererSceneSource.h"
#include "scene/TorvaCamera.h"
#include "tests/render/TorvaRendererTestFixture.h"

using namespace platform;

namespace {

using RendererSceneSourceTest = HeadlessRendererTest;

TEST_F(RendererSceneSourceTest, SizesComeFromTheCurrentRendererOrTheDefault) {
  RendererSceneSource source;
  int w = 0;
  int h = 0;
  source.GetRenderSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);

  // Quality 1 draws the scene at 0.6 of the display.
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 1, 1280, 720);
  source.GetRenderSize(w, h);
  EXPECT_EQ(w, renderer.GetSceneWidth());
  EXPECT_EQ(h, renderer.GetSceneHeight());
  EXPECT_LT(w, renderer.GetWidth());
  EXPECT_FALSE(source.IsMinimised());

  renderer_.reset();
  source.GetRenderSize(w, h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
}

// A 4:3 window shows the scene in its 16:9 letterbox: the camera's lens takes the
// letterbox's shape, not the window's.
TEST_F(RendererSceneSourceTest, ACameraTakesItsLensAndViewportFromTheFrameTheSceneIsDrawnInto) {
  TorvaRenderer& renderer = MakeRenderer(kDisplayModeWindowed, 1, 1024, 768);
  RendererSceneSource source;
  SceneServices::SetRenderSource(&source);
  TorvaCamera camera;
  SceneServices::SetRenderSource(nullptr);
  EXPECT_FLOAT_EQ(camera.aspectRatio,
                  static_cast<float>(renderer.GetSceneWidth()) / static_cast<float>(renderer.GetSceneHeight()));
  EXPECT_NEAR(camera.aspectRatio, 16.0f / 9.0f, 0.005f);
  EXPECT_FLOAT_EQ(camera.viewport.scaleX, static_cast<float>(renderer.GetSceneWidth()) / 2.0f);
  EXPECT_FLOAT_EQ(camera.viewport.offsetY, static_cast<float>(renderer.GetSceneHeight()) / 2.0f);
}

}  // namespace
