// The sarcophagus hustle played as a player meets it: the level is loaded at the zone as the
// mausoleum's exit asks for it (by hand, on its line), and from then on the real hero is
// moved by the pad. Through the hole in the north wall he goes on to the zombie guidance
// counselor, which then saves and continues like any zone entered in play.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/cryptcity/sarcophagushustle/SarcophagusHustleRegionMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "render/scene/SceneRenderer.h"

namespace {

constexpr std::uint64_t kSarcophagusSeed = 70;

class KitCryptCitySarcophagus : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kSarcophagusSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kSarcophagusSeed);
  }

  void TearDown() override { kit.Shutdown(); }

  // In through the way from the mausoleum: a level change the game saves across.
  void EnterFromTheMausoleum() {
    // loaded by hand: the mausoleum's slab opens only once its bell puzzle is solved
    ASSERT_TRUE(kit.LoadLevel("cryptcity", "sarcophagushustle")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "sarcophagushustle");
    Arrive();
  }

  void Arrive() {
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    const CameraManager* cameras = GetCameraManager();
    return FormatString("%s at %.2f %.2f %.2f camera %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        cameras != nullptr ? cameras->GetCurrentName().c_str() : "none");
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitCryptCitySarcophagus, TheHoleInTheNorthWallLeadsOnToTheZombieGuidanceCounselor) {
  achievements_test::ScopedRecordingAchievements achievements;
  EnterFromTheMausoleum();
  // The crypt is drawn no farther than 35 units in the main pass; the other pair stays unset.
  EXPECT_EQ(GetSceneFarCull().world[0], SarcophagusHustleRegionMain::kFarCull);
  EXPECT_EQ(GetSceneFarCull().models[0], SarcophagusHustleRegionMain::kFarCull);
  EXPECT_EQ(GetSceneFarCull().world[1], 0.0f);
  EXPECT_EQ(GetSceneFarCull().models[1], 0.0f);

  const std::vector<Vector3> way = {Vector3(0.0f, 0.0f, -4.6f), Vector3(0.0f, 0.0f, -6.3f)};
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 60 * 30,
                                       [&] { return kit.CurrentZone() == "zombieguidancecounselor"; }))
      << Where();
  EXPECT_EQ(achievements->AmountsOf(AreaLoad_ZombieGuidanceCounselorRegionMain::kThroughTheHoleEvent),
            std::vector<int32_t>{1});
  Arrive();
  // The graveyard's arrival, and the far limits of the crypt gone with it.
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 0.0f, 0.1f);
  EXPECT_NEAR(at.z, 0.8f, 0.1f);
  EXPECT_EQ(GetSceneFarCull().world[0], 0.0f);
  EXPECT_EQ(GetSceneFarCull().models[0], 0.0f);

  // Entered in play, the graveyard is where a continue brings him back to.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f && hero->onGround; }, 120));
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "zombieguidancecounselor");
  Arrive();
}

// The last steps by the keyboard's forward key.
TEST_F(KitCryptCitySarcophagus, TheWayOnIsWalkedByTheKeyboardToo) {
  EnterFromTheMausoleum();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(0.0f, 0.0f, -3.0f), Vector3(0.0f, 0.0f, -4.0f)}, 60 * 20))
      << Where();
  ASSERT_TRUE(kit.Step(60));
  // Straight ahead, with the camera behind him: the hole lies due north.
  const int forward = GetGameOptions().keyForward;
  kit.Key(forward, true);
  const bool through = kit.StepUntil([&] { return kit.CurrentZone() == "zombieguidancecounselor"; }, 60 * 20);
  kit.Key(forward, false);
  ASSERT_TRUE(through) << Where();
}

}  // namespace
