// The aiming crosshair as the headless renderer records it: one white quad of the
// crosshair texture, 64 pixels square, just off the screen centre.

#include "ui/AimingUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/device/RenderContext.h"
#include "scene/EngineServices.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "tests/render/OrthoVertexReader.h"
#include "tests/render/TorvaRendererTestFixture.h"

namespace {

class AimingUITest : public HeadlessRendererTest {
 protected:
  void Start(int width, int height) {
    EngineServices::Install(nullptr);
    MakeRenderer(kDisplayModeWindowed, 2, width, height);
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    renderer_->BeginFrame(true);
  }

  void TearDown() override {
    if (engine != nullptr) {
      engine->GetSceneManager()->Reset();
      TorvaEngine::Destroy();
      scene_delete_test::FlushSceneDeletes();
    }
    HeadlessRendererTest::TearDown();
  }

  TorvaEngine* engine = nullptr;
};

TEST_F(AimingUITest, TheCrosshairIsOneWhiteQuadFromCentreLessThirtyFiveTwentyNineToPlusTwentyNineThirtyFive) {
  Start(1280, 720);
  // Interface quads are laid out on the renderer's layout screen.
  const UiLayout layout = GetUiLayout();
  const float w = layout.width;
  const float h = layout.height;
  auto* crosshair = new AimingUI();
  Device().ClearRecords();
  crosshair->Render(Matrix4());
  const std::vector<OrthoVertex> vertices = ReadAllOrthoVertices(Device());
  ASSERT_EQ(vertices.size(), 6u);
  float left = vertices[0].x, right = vertices[0].x, top = vertices[0].y, bottom = vertices[0].y;
  for (const OrthoVertex& v : vertices) {
    left = std::min(left, v.x);
    right = std::max(right, v.x);
    top = std::min(top, v.y);
    bottom = std::max(bottom, v.y);
  }
  EXPECT_EQ(left, w / 2 - 35);
  EXPECT_EQ(top, h / 2 - 29);
  EXPECT_EQ(right, w / 2 + 29);
  EXPECT_EQ(bottom, h / 2 + 35);
  for (const OrthoVertex& v : vertices) {
    EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    // The whole texture across the quad.
    EXPECT_EQ(v.u, v.x == left ? 0.0f : 1.0f);
    EXPECT_EQ(v.v, v.y == top ? 0.0f : 1.0f);
  }
  // The depth test is back on for what is drawn after.
  EXPECT_TRUE(renderer_->GetContext()->SetDepthTest(true));
  scene_delete_test::DeleteRootNow(crosshair);
}

}  // namespace
