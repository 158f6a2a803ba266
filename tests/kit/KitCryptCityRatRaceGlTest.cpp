// The rat race rodeo drawn on the OpenGL device offscreen at 16:9 and 4:3 and read back: a
// falling rock's shadow shape lies on the floor under it, MrsG's grey hide turns red with her
// first hit, and the try-again prompt after a death is written in the middle of the screen.
// Skipped where no GL 4.5 context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "kit/KitCryptCityWalk.h"
#include "kit/KitGlSupport.h"
#include "levels/cryptcity/ratrace/MrsGMain.h"
#include "levels/cryptcity/ratrace/RatRaceTryAgainMenu.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaScript.h"

namespace {

constexpr std::uint64_t kRodeoGlSeed = 71;

class KitCryptCityRatRaceGl : public ::testing::Test, protected kitcrypt::CryptCityWalk {
 protected:
  void TearDown() override { kit.Shutdown(); }

  // The zone in a window of this size, the hero arrived. False (the test skips) without a GL
  // 4.5 device.
  bool Start(const KitWindow& window) {
    if (!StartNewGameOnScreen(kit, folder_, window, kRodeoGlSeed, renderer_)) return false;
    LoadTheZone();
    return true;
  }

  void LoadTheZone() {
    // loaded by hand: the way in is played in KitCryptCityRatRace
    EXPECT_TRUE(kit.LoadLevel("cryptcity", "ratracerodeo")) << kit.Error();
    EXPECT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    EXPECT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  // The pad reaches only the headless device: there the walk into the prelude and the ride
  // (inside the rubble's circle, clear of the rocks, jumping the rings) are played from the
  // hero's first standing frame until a rock is in mid-fall, and the pad's record is kept;
  // its frames in `frames`.
  void RecordTheRide(const KitWindow& window, const std::string& path, long& frames) {
    kit.Shutdown();
    KitOptions options = InWindow(folder_, window.width, window.height);
    options.seed = kRodeoGlSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    ASSERT_NO_FATAL_FAILURE(LoadTheZone());
    ASSERT_TRUE(StandingAtTheWayIn()) << Where();
    ASSERT_TRUE(kit.Record(path));
    const long first = kit.Frames();
    ASSERT_NO_FATAL_FAILURE(MountTheRat());
    ASSERT_TRUE(RideUntil([&] { return FallingRock(1.0f, 1.8f) != nullptr; }, 60 * 60, 1.8f, false)) << Where();
    kit.StopRecording();
    frames = kit.Frames() - first;
    kit.Shutdown();
  }

  // Standing, in control, the random numbers reseeded: the same start on either device.
  bool StandingAtTheWayIn() {
    if (!kit.StepUntil([&] { return InControl(); }, 600)) return false;
    kit.Reseed(kRodeoGlSeed);
    return true;
  }

  // A rock of MrsG's stomp in its fall, `low`..`high` above the floor.
  Critter* FallingRock(float low, float high) const {
    for (int n = 1; n <= 5; ++n) {
      Critter* rock = kit.FindCritter(FormatString("rockchunk%02d", n));
      const auto* script = rock != nullptr ? dynamic_cast<const CritterMain*>(rock->GetScript()) : nullptr;
      if (script == nullptr || script->state != 1) continue;
      const float y = rock->GetWorldPosition().y;
      if (y >= low && y <= high) return rock;
    }
    return nullptr;
  }

  OffscreenGl gl_;
  FileTestFolder folder_;
  TorvaRenderer* renderer_ = nullptr;
};

// MrsG's stomp drops the rubble: under a rock in its fall the floor reads darker than beside
// it, by the rock's shadow shape (the blob alone reads lighter), and once the rock has landed
// the spot reads as the floor beside it again.
TEST_F(KitCryptCityRatRaceGl, AFallingRockLaysItsShadowShapeOnTheFloorUnderIt) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    const std::string ride = folder_.Path() + "/ride.rec";
    long frames = 0;
    ASSERT_NO_FATAL_FAILURE(RecordTheRide(window, ride, frames));
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
    ASSERT_TRUE(StandingAtTheWayIn()) << Where();
    ASSERT_TRUE(kit.Play(ride));
    ASSERT_TRUE(kit.Step(static_cast<int>(frames)));
    Critter* rock = FallingRock(0.9f, 1.9f);
    ASSERT_NE(rock, nullptr) << "the ride played on screen as recorded: " << Where();
    const std::string name = rock->GetName();
    const Vector3 r = rock->GetWorldPosition();
    const Vector3 out = Vector3(r.x, 0.0f, r.z) * (1.0f / std::hypot(r.x, r.z));
    const Vector3 under(r.x, 0.0f, r.z);
    const Vector3 beside = under + Vector3(-out.z, 0.0f, out.x) * 0.6f;
    // placed by hand: from outside the circle, low, the rock above the view; this reads the
    // floor's drawing alone
    const std::string cameraName = std::string("rrrrockcam") + window.name;
    GameCam* camera = AimTestCamera(*renderer_, cameraName, under + out * 1.1f + Vector3(0.0f, 0.6f, 0.0f), under,
                                    0.9f);
    ScenePixel u;
    ScenePixel b;
    ASSERT_TRUE(ProjectPairToScene(*camera, *renderer_, under, beside, u, b));
    StillFrame(kit, *renderer_);
    const GlImage falling = StillFrame(kit, *renderer_);
    rock->SetFlags(GatorNode::kFlagSecondTexture, false, false);  // by hand: the shadow shape hidden, to read it alone
    const GlImage blobOnly = StillFrame(kit, *renderer_);
    rock->SetFlags(GatorNode::kFlagSecondTexture, true, false);  // shown by hand again
    const auto level = [](const GlPixel& p) { return p.r + p.g + p.b; };
    const GlPixel shade = MeanAround(falling, u.x, u.y, 2);
    const GlPixel floor = MeanAround(falling, b.x, b.y, 2);
    const GlPixel blob = MeanAround(blobOnly, u.x, u.y, 2);
    SCOPED_TRACE(::testing::Message() << "under " << shade << " blob alone " << blob << " beside " << floor);
    EXPECT_LT(level(shade), level(floor) - 30.0f);
    EXPECT_LT(level(shade), level(blob) - 15.0f);

    // Landed, the rock is gone and its shape with it.
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter(name) == nullptr; }, 60 * 3)) << Where();
    ASSERT_TRUE(kit.Step(60));
    GetCameraManager()->SetCurrentCamera(cameraName, 0.0f);
    StillFrame(kit, *renderer_);
    const GlImage landed = StillFrame(kit, *renderer_);
    const GlPixel after = MeanAround(landed, u.x, u.y, 2);
    const GlPixel afterBeside = MeanAround(landed, b.x, b.y, 2);
    EXPECT_NEAR(level(after), level(afterBeside), 20.0f) << "after " << after << " beside " << afterBeside;
    EXPECT_GT(level(after), level(shade) + 30.0f);
  }
}

TEST_F(KitCryptCityRatRaceGl, MrsGReddensWithHerFirstHitAndTheTryAgainPromptIsCentred) {
  for (const KitWindow& window : kKitWindows) {
    SCOPED_TRACE(window.name);
    if (!Start(window)) GTEST_SKIP() << "no OpenGL 4.5 device: " << kit.Error();
    Critter* bossNode = kit.FindCritter("mrsg");
    ASSERT_NE(bossNode, nullptr);
    auto* boss = dynamic_cast<MrsGMain*>(bossNode->GetScript());
    ASSERT_NE(boss, nullptr);
    const Vector3 belly = bossNode->GetWorldPosition() + Vector3(0.0f, 0.8f, 0.0f);
    // placed by hand: this reads the boss's drawing alone
    GameCam* camera = AimTestCamera(*renderer_, std::string("rrrglcam") + window.name, Vector3(0.0f, 1.0f, 2.6f),
                                    belly, 0.9f);
    StillFrame(kit, *renderer_);
    const GlImage before = StillFrame(kit, *renderer_);
    int bx = 0;
    int by = 0;
    ASSERT_TRUE(ProjectToScene(*camera, *renderer_, belly, bx, by));
    const GlPixel grey = MeanAround(before, bx, by, 2);
    boss->closingCutscene = "NoClosingCutscene";
    TorvaScript::Deliver(*boss, nullptr, 0, 0);  // by hand: a rock reached the rider
    ASSERT_EQ(boss->stage, 1);
    StillFrame(kit, *renderer_);
    const GlImage after = StillFrame(kit, *renderer_);
    const GlPixel red = MeanAround(after, bx, by, 2);
    // Grey-blue before, red after: the damage texture is drawn (the cellar's lamp is dim).
    EXPECT_LT(grey.r - grey.b, 5.0f) << "before " << grey << " after " << red;
    EXPECT_GT(red.r - red.b, 20.0f) << "before " << grey << " after " << red;
    EXPECT_GT((red.r - red.b) - (grey.r - grey.b), 25.0f);

    // The prompt, put up by hand as the rat puts it up 2 s after a death: this reads the
    // prompt's drawing alone.
    auto* menu = new RatRaceTryAgainMenu();
    TorvaEngine::Instance()->GetSceneManager()->AddNode(menu, 0);
    menu->SetFlags(TorvaSceneNode::kFlagHidden, true, false);  // hidden by hand for one frame
    const GlImage without = StillFrame(kit, *renderer_);
    menu->SetFlags(TorvaSceneNode::kFlagHidden, false, false);  // shown by hand again
    const GlImage with = StillFrame(kit, *renderer_);
    ExpectACentredPromptLine(with, without);
  }
}

}  // namespace
