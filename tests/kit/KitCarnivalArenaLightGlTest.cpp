// The models of the bump-off arena as the program draws them: the zone loaded through the kit
// with our data on the OpenGL device offscreen, seen through cameras of the test and read back
// from the scene target. The bumper car's red tub and the robot's tin plating read back as
// their textures scaled by the light the zone's sun and ambient give the face seen, on the
// face turned towards the sun and on the one turned away from it. Inside the robot, the frost
// doll's power icon shows its violet head. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/GameKit.h"
#include "kit/KitGlSupport.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "platform/FileTestFolder.h"
#include "platform/OffscreenGl.h"
#include "render/RenderGlTestSupport.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightNode.h"
#include "render/world/ZoneNode.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/TorvaEngine.h"

namespace {

using ArenaRgb = KitRgb;

class KitCarnivalArenaLightGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The zone loaded in a small window; false (the test skips) where no GL 4.5 device can
  // be made.
  bool Start(const char* zone = "bumpercarbumpoff") {
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, 320, 180), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // Loaded by hand: this tests how the zone's models look alone.
    EXPECT_TRUE(kit_.LoadLevel("carnival", zone)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  ArenaRgb Looked(const Vector3& eye, const Vector3& at) { return LookedAtCentre(kit_, *renderer_, shots_, eye, at); }
  void ExpectFace(const char* what, Critter& critter, const Vector3& centre, const Vector3& normal, float distance,
                  const ArenaRgb& texel, float texelSpread) {
    ExpectLitFace(kit_, *renderer_, shots_, what, critter, centre, normal, distance, texel, texelSpread);
  }

  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
  OffscreenGl gl_;
};

TEST_F(KitCarnivalArenaLightGl, TheCarsTubAndTheRobotsPlatingReadBackInTheirColoursUnderTheTentsLight) {
  if (!Start()) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  const LightNode* sun = kit_.FindWorldLight("Sun");
  const LightNode* ambient = kit_.FindWorldLight("Ambient");
  ASSERT_NE(sun, nullptr);
  ASSERT_NE(ambient, nullptr);
  ASSERT_EQ(sun->type, LightDefinition::kTypeDirectional);
  ASSERT_EQ(ambient->type, LightDefinition::kTypeAmbient);
  // The ambient alone keeps a face the sun misses from black.
  EXPECT_GT(ambient->colour.x + ambient->colour.y + ambient->colour.z, 0.6f);

  // The tub (data-src/levels/carnival/models/bumperCar_base.model.tdf): a box 0.12..0.4 high,
  // 0.45 either side of the car's middle along its length, painted bumperCar_paint (192, 40,
  // 40). Its front faces away from the sun, its back towards it.
  Critter* car = kit_.FindCritter("bumpercar");
  ASSERT_NE(car, nullptr);
  const ArenaRgb paint{192.0f, 40.0f, 40.0f};
  ExpectFace("the tub's front", *car, Vector3{0.0f, 0.26f, 0.45f}, Vector3{0.0f, 0.0f, 1.0f}, 2.0f, paint, 0.0f);
  ExpectFace("the tub's back", *car, Vector3{0.0f, 0.26f, -0.45f}, Vector3{0.0f, 0.0f, -1.0f}, 2.0f, paint, 0.0f);

  // The robot's left foot (vexmoBotLegs_base.model.tdf): a box x -4.2..-1.8, y 0..1.2,
  // z -2..2.5 of its legs, plated vexmoBot_plate (120, 128, 140, specks of up to 8).
  Critter* legs = kit_.FindCritter("vexmobotlegs");
  ASSERT_NE(legs, nullptr);
  const ArenaRgb plate{120.0f, 128.0f, 140.0f};
  ExpectFace("the foot's toe", *legs, Vector3{-3.0f, 0.6f, 2.5f}, Vector3{0.0f, 0.0f, 1.0f}, 3.0f, plate, 8.0f);
  ExpectFace("the foot's heel", *legs, Vector3{-3.0f, 0.6f, -2.0f}, Vector3{0.0f, 0.0f, -1.0f}, 3.0f, plate, 8.0f);
}

// The icon's head (data-src/shared/models/powerIcon_base.model.tdf): a capsule of radius 0.12
// from 0.2 to 0.44 up, on a dark wooden stand, textured powerdoll_glow, violet from
// (220, 170, 255) down to (120, 60, 170), dimmed by the icons' shared mesh colour. Seen from
// the side the hero comes from, it reads violet and clear of black: drawn, textured and lit.
TEST_F(KitCarnivalArenaLightGl, TheFrostDollsIconInsideTheRobotShowsItsVioletHead) {
  if (!Start("insidevexmobot")) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  Critter* icon = kit_.FindCritter("powerIconFrostDoll");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->TestFlags(TorvaSceneNode::kFlagHidden));
  const Vector3 head = icon->GetWorldPosition() + Vector3{0.0f, 0.32f, 0.0f};
  const ArenaRgb seen = Looked(head - Vector3{0.0f, 0.0f, 0.6f}, head);
  SCOPED_TRACE("read " + std::to_string(seen.r) + "," + std::to_string(seen.g) + "," + std::to_string(seen.b));
  EXPECT_GT(seen.b, 60.0f);
  EXPECT_GT(seen.b, seen.g + 30.0f);
  EXPECT_GT(seen.r, seen.g + 15.0f);
}

}  // namespace
