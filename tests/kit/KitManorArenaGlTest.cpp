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

struct ManorRgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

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

  // The middle of a frame drawn through a camera at `eye` looking at `at`, with no game time
  // passing: the median of a 5 x 5 patch, so a texture's odd line or speck does not decide it.
  ManorRgb Looked(const Vector3& eye, const Vector3& at) {
    auto camera = std::make_unique<GameCam>();
    camera->SetPosition(eye);
    camera->SetRotationFromDirection(at - eye);
    camera->SetAspectRatio(static_cast<float>(renderer_->GetSceneWidth()) /
                           static_cast<float>(renderer_->GetSceneHeight()));
    const std::string name = "manorarenacam" + std::to_string(++shots_);
    EXPECT_TRUE(GetCameraManager()->AddCamera(name, camera.get()));
    camera.release();
    GetCameraManager()->SetCurrentCamera(name, 0.0f);
    InputManager* input = TorvaEngine::Instance()->GetInputManager();
    const float scale = input->timeScale;
    input->timeScale = 0.0f;
    EXPECT_TRUE(kit_.Step(2));
    input->timeScale = scale;
    const GlImage image = ReadSceneTarget(*renderer_);
    if (image.width < 5 || image.height < 5) return {};
    std::array<std::vector<float>, 3> channels;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const GlPixel p = image.At(image.width / 2 + dx, image.height / 2 + dy);
        channels[0].push_back(p.r);
        channels[1].push_back(p.g);
        channels[2].push_back(p.b);
      }
    }
    for (std::vector<float>& c : channels) std::nth_element(c.begin(), c.begin() + 12, c.end());
    return {channels[0][12], channels[1][12], channels[2][12]};
  }

  // What a face with world normal `normal` and texel `texel` reads: the texel scaled by the
  // ambient plus the sun by the cosine of its angle to the face (none from behind).
  static ManorRgb Expected(const ManorRgb& texel, const Vector3& normal, const LightNode& sun,
                           const LightNode& ambient) {
    const Vector3 toSun = sun.direction * -1.0f;
    const float facing = std::max(0.0f, normal.Dot(toSun) / std::sqrt(toSun.LengthSquared()));
    const Vector3 light = ambient.colour + sun.colour * facing;
    return {std::min(255.0f, texel.r * light.x), std::min(255.0f, texel.g * light.y),
            std::min(255.0f, texel.b * light.z)};
  }

  // A face of a model of `critter`: its centre and outward normal in the model's own space.
  // The camera stands `distance` out along the normal and looks at the centre.
  void ExpectFace(const char* what, Critter& critter, const Vector3& centre, const Vector3& normal, float distance,
                  const ManorRgb& texel, float texelSpread) {
    const Quaternion rotation = critter.GetWorldRotation();
    const Vector3 at = critter.GetWorldPosition() + rotation.Rotate(centre);
    const Vector3 worldNormal = rotation.Rotate(normal);
    const ManorRgb seen = Looked(at + worldNormal * distance, at);
    const LightNode* sun = kit_.FindWorldLight("Sun");
    const LightNode* ambient = kit_.FindWorldLight("Ambient");
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(ambient, nullptr);
    const ManorRgb expected = Expected(texel, worldNormal, *sun, *ambient);
    // The rasterizer's rounding and filtering, and the texture's own spread scaled by the light.
    const float lightScale = expected.g / std::max(1.0f, texel.g);
    const auto tolerance = [&](float e) { return 4.0f + e * 0.05f + texelSpread * lightScale; };
    SCOPED_TRACE(std::string(what) + ": read " + std::to_string(seen.r) + "," + std::to_string(seen.g) + "," +
                 std::to_string(seen.b) + ", expected " + std::to_string(expected.r) + "," +
                 std::to_string(expected.g) + "," + std::to_string(expected.b));
    EXPECT_NEAR(seen.r, expected.r, tolerance(expected.r));
    EXPECT_NEAR(seen.g, expected.g, tolerance(expected.g));
    EXPECT_NEAR(seen.b, expected.b, tolerance(expected.b));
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
  // y 1.0..1.35, z -0.2..0.2, dollyboss_face (240, 220, 210, red eyes off its middle).
  const ManorRgb face{240.0f, 220.0f, 210.0f};
  ExpectFace("her face", *doll, Vector3{0.0f, 1.175f, 0.2f}, Vector3{0.0f, 0.0f, 1.0f}, 1.0f, face, 6.0f);
  ExpectFace("the back of her head", *doll, Vector3{0.0f, 1.175f, -0.2f}, Vector3{0.0f, 0.0f, -1.0f}, 1.0f, face, 6.0f);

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
