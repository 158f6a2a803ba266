// Main street's gas pipes drawn on the OpenGL device offscreen at 16:9 and 4:3 and read
// back: a lit pipe beside an unlit one, seen through a camera of the test. The lit one's
// flame shows orange over its blue root; the unlit one keeps its blue haze.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/mainstreet/PipeGasMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "render/effects/HeatShimmer.h"

namespace {

struct StreetWindow {
  const char* name;
  int width;
  int height;
};
constexpr StreetWindow kStreetWindows[] = {{"16:9", 480, 270}, {"4:3", 480, 360}};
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
  int x0 = 0;
  int yTop = 0;
  int x1 = 0;
  int yBottom = 0;
  if (!ProjectToScene(camera, renderer, at + Vector3(-0.08f, 0.4f, 0.0f), x0, yTop) ||
      !ProjectToScene(camera, renderer, at + Vector3(0.08f, 0.06f, 0.0f), x1, yBottom)) {
    return flame;
  }
  for (int y = std::min(yTop, yBottom); y <= std::max(yTop, yBottom); ++y) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const GlPixel& p = image.At(x, y);
      flame.warm = std::max(flame.warm, p.r - p.b);
      flame.blue = std::max(flame.blue, p.b - p.r);
      if (p.r - p.b > warmerThan) ++flame.warmer;
    }
  }
  return flame;
}

bool HasShimmer(const TorvaSceneNode& node) {
  for (const TorvaSceneNode* child : node.GetChildren()) {
    if (dynamic_cast<const HeatShimmer*>(child) != nullptr) return true;
  }
  return false;
}

class KitMainStreetGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  GlImage Shot(const Vector3& eye, const Vector3& at, GameCam*& camera) {
    // placed by hand: this tests the pipes' drawing alone
    camera = AimTestCamera(*renderer_, "streetglcam" + std::to_string(++shots_), eye, at, kStreetFieldOfView);
    GlImage image = StillFrame(kit_, *renderer_);
    image = StillFrame(kit_, *renderer_);
    return image;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitMainStreetGl, ALitPipeBesideAnUnlitOne) {
  for (const StreetWindow& window : kStreetWindows) {
    SCOPED_TRACE(window.name);
    kit_.Shutdown();
    if (!StartShopOnScreen(kit_, renderer_, InWindow(folder_, window.width, window.height))) {
      GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    }
    // loaded by hand: this reads the pipes' picture alone
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "mainstreet")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    Critter* unlit = kit_.FindCritter("pipegas02");
    Critter* lit = kit_.FindCritter("pipegas03");
    ASSERT_NE(unlit, nullptr);
    ASSERT_NE(lit, nullptr);
    auto* litScript = dynamic_cast<PipeGasMain*>(lit->GetScript());
    ASSERT_NE(litScript, nullptr);
    const Vector3 a = unlit->GetWorldPosition();
    const Vector3 b = lit->GetWorldPosition();
    const Vector3 mid = (a + b) * 0.5f;
    const Vector3 at = mid + Vector3(0.0f, 0.12f, 0.0f);
    const Vector3 eye = mid + Vector3(0.0f, 0.7f, 4.6f);
    GameCam* camera = nullptr;
    ASSERT_TRUE(kit_.Step(30));
    const GlImage before = Shot(eye, at, camera);
    // Set by hand as a saved lit pipe loads: this reads the lit pipe's picture alone.
    litScript->lit = true;
    litScript->RefreshJet();
    ASSERT_TRUE(kit_.Step(30));
    const GlImage after = Shot(eye, at, camera);

    // The lit pipe shines by its own light, with the shimmer over its flame.
    EXPECT_EQ(lit->GetModelLights(), 1);
    EXPECT_EQ(unlit->GetModelLights(), 0);
    ASSERT_NE(litScript->jet, nullptr);
    EXPECT_TRUE(HasShimmer(*litScript->jet));
    auto* unlitScript = dynamic_cast<PipeGasMain*>(unlit->GetScript());
    ASSERT_TRUE(unlitScript != nullptr && unlitScript->jet != nullptr);
    EXPECT_FALSE(HasShimmer(*unlitScript->jet));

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

}  // namespace
