// The throttle-up ride played by pad: the zone is loaded by hand (the rocket lab's plane
// that leads here comes later); the plane boards the hero at once. He flies into the
// tunnel's wall and crashes; a second later the menu asks, waits under the pause START
// opens, and A tries again (a life spent) in the plane; he flies the tunnel's length out
// through the last region to Ethel's lab, over and under the tools on the tunnel's middle,
// the ride solved and waiting to be shown to her. On another run he crashes and gives up with
// B, back to the rocket lab with a life less. Never steered, the plane flies into the first tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/throttleup/ThrottleUpAirplaneMain.h"
#include "levels/sewers/throttleup/ThrottleUpRide.h"
#include "levels/sewers/throttleup/ThrottleUpTryAgainMenu.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"

namespace {

constexpr std::uint64_t kThrottleUpSeed = 116;
constexpr std::uint16_t kThrottleUpPadA = 1u << 12;
constexpr std::uint16_t kThrottleUpPadB = 1u << 13;
constexpr std::uint16_t kThrottleUpPadStart = 1u << 4;
// The stick pushed to put the nose down.
constexpr std::int16_t kNoseDown = 32000;

class KitSewersThrottleUp : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kThrottleUpSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kThrottleUpSeed);
    // started by hand: nothing in play leads into the sewers yet
    kit.Levels()->StartChapter("game:\\levels\\sewers", "stealthRoom", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }
  void TearDown() override { kit.Shutdown(); }

  void EnterTheRide() {
    // loaded by hand: the rocket lab's plane that leads here comes later
    ASSERT_TRUE(kit.LoadLevel("sewers", "throttleup")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return Plane() != nullptr && Plane()->state == AirplaneMain::kStateFlying; }, 600))
        << Where();
  }

  ThrottleUpAirplaneMain* Plane() const { return ScriptOf<ThrottleUpAirplaneMain>(kit, throttleup::kPlaneName); }
  ThrottleUpTryAgainMenu* Menu() const {
    for (TorvaSceneNode* node : SceneServices::GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* menu = dynamic_cast<ThrottleUpTryAgainMenu*>(node); menu != nullptr && menu->IsAlive()) return menu;
    }
    return nullptr;
  }
  std::string Where() const {
    Critter* plane = kit.FindCritter(throttleup::kPlaneName);
    if (plane == nullptr) return kit.CurrentZone() + ": no plane";
    const Vector3 at = plane->GetWorldPosition();
    return FormatString("%s plane at %.2f %.2f %.2f", kit.CurrentZone().c_str(), at.x, at.y, at.z);
  }

  // Full throttle with the stick pushed by y.
  void Fly(std::int16_t stickY) {
    platform::GamePadState state;
    state.rightTrigger = 255;
    state.thumbLY = stickY;
    kit.Pad(0, state);
  }
  // Nose down under the bulkhead's hole and into its wall: the plane crashes, and a second
  // later the menu asks.
  void CrashIntoTheBulkhead() {
    Fly(kNoseDown);
    ASSERT_TRUE(kit.StepUntil([&] { return throttleup::GetRideShared().planeCrashed; }, 1200)) << Where();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step(50));
    EXPECT_EQ(Menu(), nullptr) << "not before the second is out";
    ASSERT_TRUE(kit.StepUntil([&] { return Menu() != nullptr; }, 30)) << Where();
  }
  void Tap(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)) << kit.Error(); }

  // The height to hold, as a player reads the tunnel ahead: the bulkhead hole's middle until
  // he is through it; then a hand's breadth over the next tool not yet passed when it stands
  // low, under it when it stands high; the hole's middle again when no tool is left.
  float HeightToHold(const Vector3& planeAt) const {
    constexpr float kClearance = 0.9f;
    if (planeAt.z < kBulkheadBack) return kHoleMiddle;
    Critter* next = nullptr;
    for (const char* name : {"tunneltooltorch01", "rotatingtrap01", "tunneltool01"}) {
      Critter* tool = kit.FindCritter(name);
      if (tool == nullptr || tool->GetWorldPosition().z + tool->GetRadius() < planeAt.z) continue;
      if (next == nullptr || tool->GetWorldPosition().z < next->GetWorldPosition().z) next = tool;
    }
    if (next == nullptr) return kHoleMiddle;
    const float bottom = next->GetWorldPosition().y;
    const float top = bottom + next->GetHeight();
    return (bottom + top) * 0.5f <= kHoleMiddle ? top + kClearance : bottom - kClearance;
  }

  static constexpr float kHoleMiddle = 4.0f;
  static constexpr float kBulkheadBack = 25.5f;
  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitSewersThrottleUp, CrashesTriesAgainAndFliesOutToEthelsLab) {
  EnterTheRide();
  EXPECT_EQ(hero->fields.vehicle, throttleup::kPlaneName);
  const int32_t lives = hero->fields.lives;
  CrashIntoTheBulkhead();
  // START opens the pause over the menu, which waits under it until START closes it again.
  Tap(kThrottleUpPadStart);
  ASSERT_NE(kit.Hud(), nullptr);
  EXPECT_TRUE(kit.Hud()->pauseOpen);
  ASSERT_TRUE(kit.Step(30));
  EXPECT_NE(Menu(), nullptr);
  EXPECT_TRUE(throttleup::GetRideShared().planeCrashed);
  EXPECT_EQ(hero->fields.lives, lives);
  Tap(kThrottleUpPadStart);
  EXPECT_FALSE(kit.Hud()->pauseOpen);
  EXPECT_NE(Menu(), nullptr);
  Tap(kThrottleUpPadA);
  EXPECT_EQ(Menu(), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->fields.respawnPending; }, 60));
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(hero->fields.lives, lives - 1) << "a life spent on the new try";
  EXPECT_FALSE(throttleup::GetRideShared().planeCrashed);
  EXPECT_TRUE(hero->GetFlags() & TorvaSceneNode::kFlagHidden) << "he sits in the plane again";

  // Down the tunnel through the bulkhead's hole and over, under and over the tools, the stick
  // holding the plane at the height the next of them leaves clear, and out through the last
  // region.
  const int32_t health = hero->health;
  int32_t lowestHealth = health;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        if (kit.CurrentZone() == "wrathofjanice") return true;
        lowestHealth = std::min(lowestHealth, hero->health);
        Critter* plane = kit.FindCritter(throttleup::kPlaneName);
        if (plane == nullptr) return false;
        // The nose's pitch aimed by the height off the one to hold, the stick by the pitch.
        const Vector3 at = plane->GetWorldPosition();
        const float pitch = plane->GetRotation()->x;
        const float aim = std::clamp((at.y - HeightToHold(at)) * 0.15f, -0.2f, 0.2f);
        Fly(static_cast<std::int16_t>(std::clamp((aim - pitch) * 200000.0f, -32000.0f, 32000.0f)));
        return throttleup::GetRideShared().planeCrashed;
      },
      3000))
      << Where();
  ASSERT_EQ(kit.CurrentZone(), "wrathofjanice") << "crashed at " << Where();
  EXPECT_EQ(lowestHealth, health) << "not a tool touched";
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskThrottleUp));
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskPendingDelivery));
}

TEST_F(KitSewersThrottleUp, NeverSteeredThePlaneFliesIntoTheFirstToolAndCrashes) {
  // Idling and at full throttle alike, the stick left alone.
  for (const std::uint8_t throttle : {std::uint8_t{0}, std::uint8_t{255}}) {
    SCOPED_TRACE(testing::Message() << "throttle " << int{throttle});
    EnterTheRide();
    platform::GamePadState state;
    state.rightTrigger = throttle;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.StepUntil([&] { return throttleup::GetRideShared().planeCrashed || kit.CurrentZone() != "throttleup"; }, 2400))
        << Where();
    EXPECT_EQ(kit.CurrentZone(), "throttleup");
    Critter* plane = kit.FindCritter(throttleup::kPlaneName);
    ASSERT_NE(plane, nullptr);
    EXPECT_NEAR(plane->GetWorldPosition().z, 34.0f, 0.5f) << "at the blow-torch crane: " << Where();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntil([&] { return Menu() != nullptr; }, 90)) << Where();
    EXPECT_FALSE(SewersLevelMain::Ask(SewersLevelMain::kAskThrottleUp));
  }
}

TEST_F(KitSewersThrottleUp, GivesUpAfterACrashForTheRocketLabWithALifeLess) {
  EnterTheRide();
  const int32_t lives = hero->fields.lives;
  CrashIntoTheBulkhead();
  Tap(kThrottleUpPadB);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "rocketLab"; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->fields.lives, lives - 1);
  EXPECT_EQ(hero->health, hero->maxHealth);
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 6.0f, 0.3f);
  EXPECT_NEAR(at.z, 6.0f, 0.5f);
  EXPECT_FALSE(SewersLevelMain::Ask(SewersLevelMain::kAskThrottleUp));
}

TEST_F(KitSewersThrottleUp, SavedInThePlaneAndContinuedHeIsAboardAtItsHome) {
  EnterTheRide();
  kit.Save();  // saved by hand, as a save point does: this tests the ride across a save alone
  const int32_t lives = hero->fields.lives;
  const KitStateParts saved = kit.StateParts();

  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "throttleup");
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return Plane() != nullptr && Plane()->state == AirplaneMain::kStateFlying; }, 600))
      << Where();
  EXPECT_EQ(hero->fields.vehicle, throttleup::kPlaneName);
  Critter* plane = kit.FindCritter(throttleup::kPlaneName);
  ASSERT_NE(plane, nullptr);
  // Boarded at its home and only just away from it.
  EXPECT_LT(std::fabs(plane->GetWorldPosition().x - plane->homePosition.x), 0.1f) << Where();
  EXPECT_LT(std::fabs(plane->GetWorldPosition().z - plane->homePosition.z), 4.0f) << Where();
  EXPECT_EQ(hero->fields.lives, lives);
  EXPECT_EQ(kit.StateParts().saved, saved.saved);
}

}  // namespace
