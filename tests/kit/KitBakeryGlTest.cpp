// The hero's pieces over the bakery's blender drawn on the OpenGL device offscreen at 16:9
// and 4:3 and read back: in flight they show in the air above the jar; at rest they lie at
// the jar's floor and nothing of them shows above it.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/KitGlSupport.h"
#include "levels/frenchquarter/bakery/BlenderMain.h"
#include "levels/frenchquarter/bakery/TaddoGiblets.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"

namespace {

constexpr float kBakeryFieldOfView = 0.8f;

// The pieces' green (the giblets' base texture) in the box over the jar, from 0.2 to 1.4
// above its floor and half a unit either side.
int PieceGreenAboveJar(const GlImage& image, TorvaCamera& camera, TorvaRenderer& renderer, Critter& blender) {
  const Vector3 at = blender.GetWorldPosition();
  ScenePixel a;
  ScenePixel b;
  if (!ProjectPairToScene(camera, renderer, at + Vector3(-0.5f, 1.4f, 0.0f), at + Vector3(0.5f, 0.2f, 0.0f), a, b)) {
    return -1;
  }
  int green = 0;
  for (int y = std::max(0, std::min(a.y, b.y)); y <= std::min(image.height - 1, std::max(a.y, b.y)); ++y) {
    for (int x = std::max(0, std::min(a.x, b.x)); x <= std::min(image.width - 1, std::max(a.x, b.x)); ++x) {
      const GlPixel& p = image.At(x, y);
      if (p.g > p.r + 20.0f && p.g > p.b + 50.0f) ++green;
    }
  }
  return green;
}

class KitBakeryGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitBakeryGl, TheHerosPiecesShowAboveTheJarInFlightAndNotAtRest) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    kit_.Shutdown();
    if (!StartShopOnScreen(kit_, renderer_, InWindow(folder_, window.width, window.height))) {
      GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    }
    // loaded by hand: this reads the pieces' picture alone
    ASSERT_TRUE(kit_.LoadLevel("frenchQuarter", "bakery")) << kit_.Error();
    ASSERT_TRUE(kit_.StepUntilLoaded());
    Critter* blender = kit_.FindCritter("blender");
    ASSERT_NE(blender, nullptr);
    auto* script = dynamic_cast<BlenderMain*>(blender->GetScript());
    ASSERT_NE(script, nullptr);
    TaddoGiblets* pieces = script->GetGiblets();
    ASSERT_NE(pieces, nullptr);
    const Vector3 at = blender->GetWorldPosition();
    // placed by hand: this reads the pieces' drawing alone
    GameCam* camera = AimTestCamera(*renderer_, "bakeryglcam" + std::to_string(++shots_),
                                    at + Vector3(0.0f, 0.7f, -1.6f), at + Vector3(0.0f, 0.6f, 0.0f), kBakeryFieldOfView);
    ASSERT_TRUE(kit_.Step(5));
    const int before = PieceGreenAboveJar(StillFrame(kit_, *renderer_), *camera, *renderer_, *blender);

    // Shown and thrown by hand as a grind throws them, then left to settle.
    pieces->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    pieces->LaunchAll();
    pieces->SetRelaunch(false);
    ASSERT_TRUE(kit_.Step(6));
    bool flying = false;
    for (size_t i = TaddoGiblets::kFirstPiece; i < pieces->GetPieces().size(); ++i) flying |= pieces->GetPieces()[i].active;
    ASSERT_TRUE(flying);
    const int inFlight = PieceGreenAboveJar(StillFrame(kit_, *renderer_), *camera, *renderer_, *blender);
    ASSERT_TRUE(kit_.StepUntil(
        [&] {
          return std::none_of(pieces->GetPieces().begin(), pieces->GetPieces().end(),
                              [](const BlenderPiece& piece) { return piece.active; });
        },
        300));
    const int atRest = PieceGreenAboveJar(StillFrame(kit_, *renderer_), *camera, *renderer_, *blender);

    EXPECT_EQ(before, 0);
    EXPECT_GT(inFlight, 10) << "no piece in the air above the jar";
    EXPECT_EQ(atRest, 0) << "a piece at rest above the jar";
  }
}

}  // namespace
