// The crypt city played through as a player meets it, by the pad: from the gatekeeper jam's
// way in (where the level is loaded by hand, as the sewers' boss exit asks for it), the jam
// and the passage behind the opened harp into the mausoleum; there the net, the swarms and the
// lantern, the three urns turned onto the bell and the slab that opens; the sarcophagus
// hustle with Vexmo's head, two crypt switches and their blocks, the spring ridden across a
// save and a continue and steered by the stick into the cannon's mouth, the shot out of the
// cannon against the north wall, and the hole in that wall; the zombie
// guidance counselor won by herding three zombies home, a save and a continue after the win,
// and through the gate it opened into the rat race rodeo, onto the rat.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "kit/KitCryptCityWalk.h"
#include "kit/KitScripts.h"
#include "levels/cryptcity/zombieguidancecounselor/ZombieCryptMain.h"
#include "objects/BasicDoorMain.h"

namespace {

constexpr std::uint64_t kPlayThroughSeed = 71;

using kitcrypt::CameraName;
using kitcrypt::Tap;

class KitCryptCityPlayThrough : public ::testing::Test, protected kitcrypt::CryptCityWalk {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kPlayThroughSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kPlayThroughSeed);
  }
  void TearDown() override { kit.Shutdown(); }

  // The graveyard as the win leaves it.
  void ExpectTheWin() {
    EXPECT_EQ(kit.FindCritter("gbcml"), nullptr);
    EXPECT_TRUE(Named("zombie").empty());
    EXPECT_TRUE(Named("zgcimp").empty());
    for (const char* crypt : zgc::kCrypts) {
      auto* script = BaseScriptOf<ZombieCryptMain>(kit, crypt);
      ASSERT_NE(script, nullptr) << crypt;
      EXPECT_TRUE(script->IsClosed()) << crypt;
    }
    const auto* door = BaseScriptOf<BasicDoorMain>(kit, "doorExitZGC");
    ASSERT_NE(door, nullptr);
    EXPECT_NE(door->state, BasicDoorMain::kStateClosed);
  }
  static std::vector<Critter*> Named(const char* prefix) {
    std::vector<Critter*> found;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(found, prefix, 0);
    return found;
  }
};

TEST_F(KitCryptCityPlayThrough, FromTheGatekeeperJamToTheZombieGuidanceCounselorsWin) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NO_FATAL_FAILURE(ThroughTheJam());
  ASSERT_NO_FATAL_FAILURE(SolveTheBell());
  EXPECT_EQ(achievements->AmountsOf(BellMain::kOpenCryptEvent), std::vector<int32_t>{1});
  ASSERT_NO_FATAL_FAILURE(IntoTheHustle());
  // Switches A and B from their pads: B shows its second block after the first.
  ASSERT_NO_FATAL_FAILURE(PullSwitch('A'));
  ASSERT_NO_FATAL_FAILURE(PullSwitch('B'));

  // On the spring for a bounce; saved while he rides it, a continue has him riding it again
  // with the blocks as they were.
  ASSERT_NO_FATAL_FAILURE(PickUpTheSpring());
  ASSERT_NO_FATAL_FAILURE(BounceOnTheSpring());
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "sarcophagushustle");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  EXPECT_TRUE(kit.StepUntil([&] { return OnTheSpring(); }, 120)) << Where();
  EXPECT_EQ(Hero()->carriedObject.Get(), kit.FindCritter("spring"));
  EXPECT_EQ(BlockState("cryptblock_Bb"), CryptBlockMain::kOpen);
  EXPECT_EQ(HeadScene(), nullptr);

  // The stick steers the ride as it steers his walk: held to one side as he bounces off, he
  // turns that way.
  ASSERT_TRUE(kit.StepUntil([&] { return Hero()->onGround && Hero()->velocity.y <= 0.0f; }, 60 * 5)) << Where();
  const Vector3 facing = Hero()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  platform::GamePadState steer;
  steer.buttons = 1u << TaddoMain::kPadJump;
  steer.thumbLX = 32000;
  kit.Pad(0, steer);
  ASSERT_TRUE(kit.StepUntil([&] { return !Hero()->onGround; }, 60)) << Where();
  ASSERT_TRUE(kit.Step(20));
  kit.Pad(0, platform::GamePadState{});
  const Vector3 turned = Hero()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  EXPECT_LT(facing.x * turned.x + facing.z * turned.z, 0.9f) << "he kept his facing";
  EXPECT_TRUE(OnTheSpring()) << Where();

  // Steered into the cannon's mouth, the ride loads it: the spring is used up and the barrel
  // swings up. The stick pans the aim, a press of the attack button fires him north along the
  // barrel, and the flight ends against the north wall, sliding down onto his feet.
  ASSERT_NO_FATAL_FAILURE(RideIntoTheCannon());
  EXPECT_EQ(kit.FindCritter("spring"), nullptr);
  EXPECT_EQ(ToLower(CameraName()), "camera_cannontip");
  CannonMain* cannon = TheCannon();
  ASSERT_TRUE(kit.StepUntil([&] { return cannon->state == CannonMain::kAiming; }, 60 * 5)) << Where();
  EXPECT_EQ(ToLower(CameraName()), "cannoncam");
  const float pan = cannon->pan;
  ASSERT_NO_FATAL_FAILURE(FireTheCannon());
  EXPECT_NE(cannon->pan, pan);
  EXPECT_EQ(cannon->state, CannonMain::kLoaded);
  const Vector3 shot = Hero()->GetWorldPosition();
  EXPECT_GT(shot.y, 1.0f) << "the shot leaves the barrel's mouth upward";
  ASSERT_TRUE(kit.StepUntil([&] { return !Flying() && InControl(); }, 60 * 20)) << Where();
  const Vector3 landed = Hero()->GetWorldPosition();
  EXPECT_LT(landed.z, -4.5f) << Where();
  EXPECT_NEAR(landed.y, 0.0f, 0.05f) << Where();
  EXPECT_FALSE(Hero()->GetFlags() & TorvaSceneNode::kFlagHidden);

  ASSERT_NO_FATAL_FAILURE(ThroughTheNorthHole());

  ASSERT_NO_FATAL_FAILURE(HerdThreeZombiesHome());
  ASSERT_TRUE(kit.Step(2));
  ASSERT_NO_FATAL_FAILURE(ExpectTheWin());
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 10)) << Where();

  // Saved after the win, a continue brings the graveyard back as the win left it.
  kit.Save();  // saved by hand, as a save point does: this tests the zone's state across a save alone
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "zombieguidancecounselor");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.Step(2));
  ASSERT_NO_FATAL_FAILURE(ExpectTheWin());

  // Through the gate the win opened, along the alcove into the rat race rodeo; the prelude
  // plays as he walks in and puts him on the rat.
  ASSERT_NO_FATAL_FAILURE(ThroughTheGate());
  ASSERT_NO_FATAL_FAILURE(MountTheRat());
}

}  // namespace
