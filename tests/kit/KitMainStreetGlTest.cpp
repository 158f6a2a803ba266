// Main street's gas pipes drawn on the OpenGL device offscreen at 16:9 and 4:3 and read
// back: a lit pipe beside an unlit one, seen through a camera of the test. The lit one's
// flame shows orange over its blue root; the unlit one keeps its blue haze. The lit pipe's
// heat shimmer bends the picture inside its square and nowhere else.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "render/device/RenderLayerList.h"
#include "render/effects/HeatShimmer.h"
#include "render/scene/SceneRenderer.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"

namespace {

constexpr float kStreetFieldOfView = 0.6f;

// What the column of the jet above a pipe holds: its warmest pixel (red over blue), its
// bluest (blue over red), and how many pixels are warmer than `warmerThan`.
struct Flame {
  float warm = -255.0f;
  float blue = -255.0f;
  int warmer = 0;
};

Flame ColumnAbove(const GlImage& image, TorvaCamera& camera, TorvaRenderer& renderer, Critter& pipe,
                  float warmerThan) {
  Flame flame;
  const Vector3 at = pipe.GetWorldPosition();
  ScenePixel top;
  ScenePixel bottom;
  if (!ProjectPairToScene(camera, renderer, at + Vector3(-0.08f, 0.4f, 0.0f), at + Vector3(0.08f, 0.06f, 0.0f), top,
                          bottom)) {
    return flame;
  }
  for (int y = std::min(top.y, bottom.y); y <= std::max(top.y, bottom.y); ++y) {
    for (int x = std::min(top.x, bottom.x); x <= std::max(top.x, bottom.x); ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const GlPixel& p = image.At(x, y);
      flame.warm = std::max(flame.warm, p.r - p.b);
      flame.blue = std::max(flame.blue, p.b - p.r);
      if (p.r - p.b > warmerThan) ++flame.warmer;
    }
  }
  return flame;
}

HeatShimmer* ShimmerOf(const TorvaSceneNode& node) {
  for (TorvaSceneNode* child : node.GetChildren()) {
    if (auto* shimmer = dynamic_cast<HeatShimmer*>(child)) return shimmer;
  }
  return nullptr;
}

void CollectShimmers(TorvaSceneNode& node, std::vector<HeatShimmer*>& out) {
  if (auto* shimmer = dynamic_cast<HeatShimmer*>(&node);
      shimmer != nullptr && !shimmer->TestFlags(TorvaSceneNode::kFlagHidden)) {
    out.push_back(shimmer);
  }
  for (TorvaSceneNode* child : node.GetChildren()) CollectShimmers(*child, out);
}

// The pixels a shimmer's square covers: its origin in view space grown by its size, as the
// shimmer's geometry stage places it; one pixel more on each side for the rasteriser's edges.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = -1;
  int y1 = -1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

PixelRect ShimmerRect(HeatShimmer& shimmer, TorvaCamera& camera, const TorvaRenderer& renderer) {
  Matrix4 view;
  camera.GetViewMatrix(view);
  const Vector3 centre = view.TransformPoint(shimmer.GetWorldPosition());
  const Vector3& e = shimmer.GetExtent();
  const float size = std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
  PixelRect rect{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (const float dx : {-size, size}) {
    for (const float dy : {-size, size}) {
      const Vector4 clip =
          camera.GetProjectionMatrix().TransformVector4(Vector4(centre + Vector3(dx, dy, 0.0f), 1.0f));
      const float x = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(renderer.GetSceneWidth());
      const float y = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(renderer.GetSceneHeight());
      rect.x0 = std::min(rect.x0, static_cast<int>(std::floor(x)) - 1);
      rect.x1 = std::max(rect.x1, static_cast<int>(std::ceil(x)) + 1);
      rect.y0 = std::min(rect.y0, static_cast<int>(std::floor(y)) - 1);
      rect.y1 = std::max(rect.y1, static_cast<int>(std::ceil(y)) + 1);
    }
  }
  return rect;
}

bool SamePixel(const GlPixel& a, const GlPixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class KitMainStreetGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  GlImage Shot(const Vector3& eye, const Vector3& at, GameCam*& camera) {
    // placed by hand: this tests the pipes' drawing alone
    return ShotThrough(kit_, *renderer_, camera, "streetglcam" + std::to_string(++shots_), eye, at,
                       kStreetFieldOfView);
  }

  // Main street loaded on screen in the window; false where no OpenGL 4.5 device can be made
  // (or the start failed, recorded as a failure).
  bool OpenStreet(const KitWindow& window) {
    kit_.Shutdown();
    if (!StartShopOnScreen(kit_, renderer_, InWindow(folder_, window.width, window.height))) return false;
    // loaded by hand: these shots read the pipes' picture alone
    EXPECT_TRUE(kit_.LoadLevel("frenchQuarter", "mainstreet")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded());
    return true;
  }

  // The pipe's script, the pipe lit as a saved lit pipe loads; null (a failure) without one.
  PipeGasMain* LightPipe(Critter& pipe) {
    auto* script = dynamic_cast<PipeGasMain*>(pipe.GetScript());
    EXPECT_NE(script, nullptr);
    if (script == nullptr) return nullptr;
    // Set by hand as a saved lit pipe loads: this reads the lit pipe's picture alone.
    script->lit = true;
    script->RefreshJet();
    return script;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitMainStreetGl, ALitPipeBesideAnUnlitOne) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!OpenStreet(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* unlit = kit_.FindCritter("pipegas02");
    Critter* lit = kit_.FindCritter("pipegas03");
    ASSERT_NE(unlit, nullptr);
    ASSERT_NE(lit, nullptr);
    const Vector3 a = unlit->GetWorldPosition();
    const Vector3 b = lit->GetWorldPosition();
    const Vector3 mid = (a + b) * 0.5f;
    const Vector3 at = mid + Vector3(0.0f, 0.12f, 0.0f);
    const Vector3 eye = mid + Vector3(0.0f, 0.7f, 4.6f);
    GameCam* camera = nullptr;
    ASSERT_TRUE(kit_.Step(30));
    const GlImage before = Shot(eye, at, camera);
    PipeGasMain* litScript = LightPipe(*lit);
    ASSERT_NE(litScript, nullptr);
    ASSERT_TRUE(kit_.Step(30));
    const GlImage after = Shot(eye, at, camera);

    // The lit pipe shines by its own light, with the shimmer over its flame.
    EXPECT_EQ(lit->GetModelLights(), 1);
    EXPECT_EQ(unlit->GetModelLights(), 0);
    ASSERT_NE(litScript->jet, nullptr);
    EXPECT_NE(ShimmerOf(*litScript->jet), nullptr);
    auto* unlitScript = dynamic_cast<PipeGasMain*>(unlit->GetScript());
    ASSERT_TRUE(unlitScript != nullptr && unlitScript->jet != nullptr);
    EXPECT_EQ(ShimmerOf(*unlitScript->jet), nullptr);

    // Above each pipe, before: the blue haze of unlit gas and nothing warmer than the street
    // behind it. After, the lit pipe's column holds its flame's orange tips; the unlit one's
    // is as it was.
    for (Critter* pipe : {unlit, lit}) {
      SCOPED_TRACE(pipe->GetName());
      const Flame was = ColumnAbove(before, *camera, *renderer_, *pipe, 255.0f);
      EXPECT_GT(was.blue, 30.0f) << "no blue haze over the unlit pipe";
      const Flame now = ColumnAbove(after, *camera, *renderer_, *pipe, was.warm + 6.0f);
      EXPECT_GT(now.blue, 30.0f) << "no blue at the jet's root";
      if (pipe == lit) {
        EXPECT_GT(now.warmer, 100) << "no flame over the lit pipe";
        EXPECT_GT(now.warm, was.warm + 15.0f);
      } else {
        EXPECT_LT(now.warmer, 3) << "a flame over the unlit pipe";
      }
    }
  }
}

TEST_F(KitMainStreetGl, ALitPipesShimmerBendsThePictureInsideItsSquareOnly) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!OpenStreet(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* pipe = kit_.FindCritter("pipegas03");
    ASSERT_NE(pipe, nullptr);
    PipeGasMain* script = LightPipe(*pipe);
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(kit_.Step(30));
    ASSERT_NE(script->jet, nullptr);
    HeatShimmer* shimmer = ShimmerOf(*script->jet);
    ASSERT_NE(shimmer, nullptr);
    const Vector3 at = shimmer->GetWorldPosition();
    GameCam* camera = nullptr;
    Shot(at + Vector3(0.0f, 0.3f, 3.0f), at, camera);

    SceneRendererInterface* scene = GetRenderLayerList().GetSceneRenderer();
    ASSERT_NE(scene, nullptr);
    const std::uint32_t flags = scene->GetRenderFlags();
    ASSERT_NE(flags & SceneRenderer::kFlagHeatShimmer, 0u);
    // Switched off by hand: the same still frame drawn without the shimmer pass.
    scene->SetRenderFlags(flags & ~SceneRenderer::kFlagHeatShimmer);
    const GlImage plain = StillFrame(kit_, *renderer_);
    scene->SetRenderFlags(flags);
    const GlImage bent = StillFrame(kit_, *renderer_);

    // Every shimmer in the street (the rockets' among them) may bend its own square.
    std::vector<HeatShimmer*> shimmers;
    CollectShimmers(*TorvaEngine::Instance()->GetSceneManager()->GetRoot(), shimmers);
    std::vector<PixelRect> squares;
    for (HeatShimmer* each : shimmers) squares.push_back(ShimmerRect(*each, *camera, *renderer_));
    const PixelRect mine = ShimmerRect(*shimmer, *camera, *renderer_);
    ASSERT_GT(mine.x1 - mine.x0, 20);
    ASSERT_TRUE(mine.x0 >= 0 && mine.y0 >= 0 && mine.x1 < plain.width && mine.y1 < plain.height);

    int insideChanged = 0;
    int outsideChanged = 0;
    for (int y = 0; y < plain.height; ++y) {
      for (int x = 0; x < plain.width; ++x) {
        if (SamePixel(plain.At(x, y), bent.At(x, y))) continue;
        const bool covered =
            std::any_of(squares.begin(), squares.end(), [&](const PixelRect& r) { return r.Holds(x, y); });
        if (mine.Holds(x, y)) ++insideChanged;
        if (!covered) ++outsideChanged;
      }
    }
    EXPECT_GT(insideChanged, 30) << "the shimmer bent nothing";
    EXPECT_EQ(outsideChanged, 0) << "pixels changed outside every shimmer's square";
  }
}

}  // namespace
