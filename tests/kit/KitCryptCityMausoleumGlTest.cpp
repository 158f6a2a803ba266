// The mausoleum drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: a wild
// swarm's light on the floor beneath it, and an urn's beam seen from outside its cone and from
// inside it. Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/LevelManager.h"
#include "kit/KitGlSupport.h"
#include "levels/cryptcity/mausoleum/FireFlies.h"
#include "levels/cryptcity/mausoleum/LightBeam.h"
#include "objects/Critter.h"
#include "render/lights/LightNode.h"

namespace {

constexpr std::uint64_t kMausoleumGlSeed = 70;

float Brightness(const GlPixel& p) { return p.r + p.g + p.b; }

class KitCryptCityMausoleumGl : public ::testing::Test {
 protected:
  void TearDown() override { kit_.Shutdown(); }

  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit_, folder_, window, kMausoleumGlSeed, renderer_)) return false;
    // started by hand: the zone alone; the way in is played in KitCryptCityPlayThrough
    kit_.Levels()->StartChapter("game:\\levels\\cryptcity", "gwistlethorpemausoleum", false);
    EXPECT_TRUE(kit_.Step(1)) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilHeroArrived()) << kit_.Error();
    EXPECT_TRUE(kit_.StepUntilLoaded()) << kit_.Error();
    EXPECT_TRUE(kit_.Step(60)) << kit_.Error();
    return true;
  }

  // What a shown beam adds to the frame: pixels risen by 3 or more in red and green, pixels
  // changed in blue, and the mean rise in red.
  struct BeamShare {
    double yellow = 0.0;
    double blue = 0.0;
    double meanRed = 0.0;
  };
  static BeamShare Compare(const GlImage& on, const GlImage& off) {
    BeamShare share;
    if (on.pixels.empty() || on.pixels.size() != off.pixels.size()) return share;
    for (std::size_t i = 0; i < on.pixels.size(); ++i) {
      const float dr = on.pixels[i].r - off.pixels[i].r;
      const float dg = on.pixels[i].g - off.pixels[i].g;
      const float db = on.pixels[i].b - off.pixels[i].b;
      if (dr >= 3.0f && dg >= 3.0f) share.yellow += 1.0;
      if (std::fabs(db) > 1.0f) share.blue += 1.0;
      share.meanRed += dr;
    }
    const auto count = static_cast<double>(on.pixels.size());
    share.yellow /= count;
    share.blue /= count;
    share.meanRed /= count;
    return share;
  }

  GlImage Shot(const Vector3& eye, const Vector3& at) {
    // placed by hand: this reads the zone's drawing alone
    return ShotThrough(kit_, *renderer_, camera_, "mausoleumglcam" + std::to_string(++shots_), eye, at);
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  GameKit kit_;
  TorvaRenderer* renderer_ = nullptr;
  GameCam* camera_ = nullptr;
  int shots_ = 0;
};

TEST_F(KitCryptCityMausoleumGl, AWildSwarmsLightLightsTheFloorBeneathIt) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    auto* swarm = dynamic_cast<FireFlies*>(kit_.FindCritter("flies0"));
    ASSERT_NE(swarm, nullptr);
    LightNode* light = swarm->GetLight();
    ASSERT_NE(light, nullptr);
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    const Vector3 ground(swarm->GetWorldPosition().x + 0.2f, 0.0f, swarm->GetWorldPosition().z - 0.2f);
    const GlImage on = Shot(ground + Vector3(0.6f, 0.7f, -0.6f), ground);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(ProjectToScene(*camera_, *renderer_, ground, x, y));
    const int half = std::max(1, window.height / 90);
    const GlPixel glow = MeanAround(on, x, y, half);
    light->Disable();  // switched off by hand: the floor without the swarm's light
    const GlImage off = StillFrame(kit_, *renderer_);
    light->Enable();
    const GlPixel dark = MeanAround(off, x, y, half);
    globals.systemHud = systemHud;
    SCOPED_TRACE(::testing::Message() << "light on " << glow << " off " << dark);
    // A yellow light: the floor gains in red and green, not in blue.
    EXPECT_GT(Brightness(glow), Brightness(dark) + 20.0f);
    EXPECT_GT(glow.r, dark.r + 5.0f);
    EXPECT_GT(glow.g, dark.g + 5.0f);
    EXPECT_LT(std::fabs(glow.b - dark.b), 6.0f);
  }
}

TEST_F(KitCryptCityMausoleumGl, AnUrnsBeamLightsTheAirYellowFromOutsideAndMoreFromInsideItsCone) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit_.Error();
    Critter* lanternNode = kit_.FindCritter("lantern");
    ASSERT_NE(lanternNode, nullptr);
    auto* lantern = dynamic_cast<LanternMain*>(lanternNode->GetScript());
    ASSERT_NE(lantern, nullptr);
    Critter* urn = kit_.FindCritter("A");
    ASSERT_NE(urn, nullptr);
    LightBeam* beam = nullptr;
    for (TorvaSceneNode* child : urn->GetChildren()) {
      if ((beam = dynamic_cast<LightBeam*>(child)) != nullptr) break;
    }
    ASSERT_NE(beam, nullptr);
    LightBeamMesh* mesh = LightBeamMesh::Get();
    ASSERT_NE(mesh, nullptr);
    Globals& globals = GetGlobals();
    const int32_t systemHud = globals.systemHud;
    globals.systemHud = 0;
    const Vector3 apex = beam->GetWorldPosition();
    const Vector3 along = beam->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3 across(-along.z, 0.0f, along.x);
    const auto eyeInside = [&](const Vector3& eye) {
      Matrix4 world;
      beam->GetWorldMatrix(world);
      Matrix4 inverse;
      world.InvertGeneral(inverse);
      return LightBeam::EyeInside(inverse.TransformPoint(eye), mesh->geometry.apexOffset, mesh->geometry.cosHalfAngle);
    };
    // The same shot with the beams shown and hidden: lit by hand, the beams alone; the lantern
    // is lit in play in KitCryptCityPlayThrough.
    const auto shine = [&](const Vector3& eye, const Vector3& at) {
      lantern->burning = globals.fireflyLanternActivation;
      const GlImage on = Shot(eye, at);
      EXPECT_EQ(beam->GetFlags() & TorvaSceneNode::kFlagHidden, 0u);
      lantern->burning = 0;
      StillFrame(kit_, *renderer_);
      const GlImage off = StillFrame(kit_, *renderer_);
      EXPECT_NE(beam->GetFlags() & TorvaSceneNode::kFlagHidden, 0u);
      return Compare(on, off);
    };
    const Vector3 outsideEye = apex + along * 2.0f + across * 1.5f + Vector3(0.0f, 0.6f, 0.0f);
    ASSERT_FALSE(eyeInside(outsideEye));
    const BeamShare outside = shine(outsideEye, apex + along * 2.0f);
    const Vector3 insideEye = apex + along * 0.5f;
    ASSERT_TRUE(eyeInside(insideEye));
    const BeamShare inside = shine(insideEye, apex + along * 3.0f);
    globals.systemHud = systemHud;
    SCOPED_TRACE(::testing::Message() << "outside " << outside.yellow << " " << outside.meanRed << ", inside "
                                      << inside.yellow << " " << inside.meanRed);
    // The lantern's yellow, added: red and green rise together, blue stays.
    EXPECT_GT(outside.yellow, 0.10);
    EXPECT_LT(outside.blue, 0.001);
    // From inside the cone every direction looks through its shell, which then faces the eye fully.
    EXPECT_GT(inside.yellow, 0.60);
    EXPECT_LT(inside.blue, 0.001);
    EXPECT_GT(inside.meanRed, outside.meanRed * 1.5);
  }
}

}  // namespace
