// Janice's eye beams drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: a
// beam adds its light where its cone meets the floor and nowhere beside it, the lit spot
// moves as her eye bone turns, and the beam's colour follows its glow from resting
// yellow-green to red. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "kit/KitGlSupport.h"
#include "levels/sewers/stealthroom/StealthRoom.h"
#include "levels/sewers/wrathofjanice/JaniceMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "render/models/GatorNode.h"

namespace {

constexpr std::uint64_t kArenaGlSeed = 80;

class KitSewersArenaGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kArenaGlSeed, renderer_)) return false;
    // Loaded by hand, Ethel sent away and Janice brought out by hand: this reads the beams'
    // picture alone.
    EXPECT_TRUE(kit_.LoadLevel("sewers", "wrathofjanice")) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(10)) << kit_.Error();
    if (Critter* ethel = kit_.FindCritter("professorEthel")) TorvaScript::Deliver(*ethel->GetScript(), nullptr, 21, 0);
    Critter* node = kit_.FindCritter("janice");
    janice_ = node != nullptr ? dynamic_cast<JaniceMain*>(node->GetScript()) : nullptr;
    EXPECT_NE(janice_, nullptr);
    if (janice_ == nullptr) return false;
    TorvaScript::Deliver(*janice_, nullptr, 22, 0);  // sent by hand: the beams' picture alone
    TorvaScript::Deliver(*janice_, nullptr, 20, 0);  // sent by hand: the beams' picture alone
    EXPECT_TRUE(kit_.Step(5)) << kit_.Error();
    return true;
  }

  // Where beam A's axis meets the floor.
  Vector3 BeamFloorSpot() const {
    SearchlightBeam* beam = janice_->eyeBeams[0].Get();
    const Vector3 from = beam->GetWorldPosition();
    const Vector3 along = beam->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const float t = along.y < -1e-3f ? -from.y / along.y : 0.0f;
    return from + along * t;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  JaniceMain* janice_ = nullptr;
};

TEST_F(KitSewersArenaGl, ABeamLightsTheFloorOnlyInsideItsConeFollowsItsBoneAndReddensWithItsGlow) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no GL 4.5 context";
    // Her search held still, the beam's spot on the floor looked down on from above.
    janice_->SetState(JaniceMain::kStateFrozen);
    ASSERT_TRUE(kit_.Step(2));
    const Vector3 spot = BeamFloorSpot();
    ASSERT_LT(spot.y, 0.01f);
    const Vector3 beside = spot + Vector3(2.5f, 0.0f, 0.0f);
    GameCam* camera = AimTestCamera(*renderer_, "beamTestCam", spot + Vector3(0.0f, 6.0f, -2.0f), spot);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(kit_.Step(1));
    ScenePixel s;
    ScenePixel b;
    ASSERT_TRUE(ProjectPairToScene(*camera, *renderer_, spot, beside, s, b));

    janice_->eyeGlow[0] = janice_->eyeGlow[1] = 0.0f;
    const GlImage resting = StillFrame(kit_, *renderer_);
    janice_->eyeGlow[0] = janice_->eyeGlow[1] = 1.0f;
    const GlImage locked = StillFrame(kit_, *renderer_);
    // Without her (her beams go with her): the bare floor.
    janice_->SetState(JaniceMain::kStateHidden);
    const GlImage bare = StillFrame(kit_, *renderer_);

    const GlPixel lit = MeanAround(resting, s.x, s.y, 1);
    const GlPixel red = MeanAround(locked, s.x, s.y, 1);
    const GlPixel floor = MeanAround(bare, s.x, s.y, 1);
    const GlPixel besideLit = MeanAround(resting, b.x, b.y, 1);
    const GlPixel besideBare = MeanAround(bare, b.x, b.y, 1);
    // Additive: brighter inside the cone, adding more green than red at rest and more red
    // than green locked on.
    EXPECT_GT(lit.g, floor.g + 20.0f) << lit.r << " " << lit.g << " " << lit.b;
    EXPECT_GT(lit.g - floor.g, lit.r - floor.r) << lit.r << " " << lit.g << " " << lit.b;
    EXPECT_GT(red.r - floor.r, red.g - floor.g + 10.0f) << red.r << " " << red.g << " " << red.b;
    EXPECT_NEAR(besideLit.g, besideBare.g, 4.0f);
    EXPECT_NEAR(besideLit.r, besideBare.r, 4.0f);

    // The bone turned (her search runs on): the spot moves off the first place.
    janice_->HandleMessage(nullptr, 22, 0);  // sent by hand: the bone's turn alone
    janice_->SetState(JaniceMain::kStateSearching);
    ASSERT_TRUE(kit_.Step(40));
    const Vector3 moved = BeamFloorSpot();
    EXPECT_GT(std::hypot(moved.x - spot.x, moved.z - spot.z), 0.3f);
  }
}

}  // namespace
