// The doll boss and the red train as the program draws them: the arena loaded through the
// kit with our data on the OpenGL device offscreen, at 16:9 and at 4:3, seen through cameras
// of the test and read back from the scene target. The doll's porcelain face and the train's
// red deck read back as their textures scaled by the light the zone's sun and ambient give
// the face seen. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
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

using ManorRgb = KitRgb;

class KitManorArenaGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  // The zone loaded in a small window; false (the test skips) where no GL 4.5 device can
  // be made.
  bool Start(int width, int height) {
    const char* zone = "boltroidbattle";
    bool started = false;
    renderer_ = StartOnScreen(kit_, InWindow(folder_, width, height), started);
    if (!started && renderer_ == nullptr) return false;
    EXPECT_TRUE(started) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.NewGame()) << kit_.Error();
    // Loaded by hand: this tests how the zone's models look alone.
    EXPECT_TRUE(kit_.LoadLevel("manorhouse", zone)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    return started && renderer_ != nullptr;
  }

  ManorRgb Looked(const Vector3& eye, const Vector3& at) { return LookedAtCentre(kit_, *renderer_, shots_, eye, at); }
  void ExpectFace(const char* what, Critter& critter, const Vector3& centre, const Vector3& normal, float distance,
                  const ManorRgb& texel, float texelSpread) {
    ExpectLitFace(kit_, *renderer_, shots_, what, critter, centre, normal, distance, texel, texelSpread);
  }

  // The doll's face and the red train's deck under the arena's light, in a window of that size.
  void ExpectTheDollAndTheTrainLit() {
  const LightNode* sun = kit_.FindWorldLight("Sun");
  const LightNode* ambient = kit_.FindWorldLight("Ambient");
  ASSERT_NE(sun, nullptr);
  ASSERT_NE(ambient, nullptr);
  ASSERT_EQ(sun->type, LightDefinition::kTypeDirectional);
  ASSERT_EQ(ambient->type, LightDefinition::kTypeAmbient);

  // Both stand hidden until the prelude and a switch show them; shown by hand here, the
  // read-back looks at their models alone.
  Critter* doll = kit_.FindCritter("dollyboss");
  Critter* train = kit_.FindCritter("train_aa");
  ASSERT_NE(doll, nullptr);
  ASSERT_NE(train, nullptr);
  doll->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand: as above
  train->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand: as above

  // Her head (data-src/levels/manorhouse/models/dollyBoss_base.model.tdf): a box x -0.2..0.2,
  // y 0.07..0.42 above her hovering root, z -0.2..0.2, dollyboss_face (240, 220, 210, red
  // eyes off its middle).
  const ManorRgb face{240.0f, 220.0f, 210.0f};
  ExpectFace("her face", *doll, Vector3{0.0f, 0.245f, 0.2f}, Vector3{0.0f, 0.0f, 1.0f}, 1.0f, face, 6.0f);
  ExpectFace("the back of her head", *doll, Vector3{0.0f, 0.245f, -0.2f}, Vector3{0.0f, 0.0f, -1.0f}, 1.0f, face, 6.0f);

  // The red train's deck (train_aa_base.model.tdf): a box x -0.18..0.18, y 0..0.05,
  // z -0.25..0.25 at the origin, train_red (200, 30, 30); seen
  // from above and from its side.
  const ManorRgb red{200.0f, 30.0f, 30.0f};
  ExpectFace("the deck's top", *train, Vector3{0.0f, 0.05f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 0.8f, red, 0.0f);
  ExpectFace("the deck's side", *train, Vector3{0.18f, 0.025f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0.8f, red, 0.0f);
  }

  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  int shots_ = 0;
  OffscreenGl gl_;
};

TEST_F(KitManorArenaGl, TheDollsFaceAndTheRedTrainReadBackInTheirColoursAtSixteenByNine) {
  if (!Start(320, 180)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheDollAndTheTrainLit();
}

TEST_F(KitManorArenaGl, TheDollsFaceAndTheRedTrainReadBackInTheirColoursAtFourByThree) {
  if (!Start(320, 240)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
  ExpectTheDollAndTheTrainLit();
}

}  // namespace
