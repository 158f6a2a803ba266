// The sewers' trials played as a player meets them: the sewers' chapter starts the hero in
// the stealth room (by hand: the sewers are not yet reached from another level); from then
// on the real hero is moved by the pad (once by the keyboard) through the east wall's
// corridor into the main tunnel, and from there on into the propeller room and the rocket
// lab.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/maintunnel/ArmorDilloChutes.h"
#include "levels/sewers/maintunnel/MainTunnel.h"
#include "levels/sewers/maintunnel/VexmoAppearsMainTunnelCutscene.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaCamera.h"
#include <cstdio>

namespace {

constexpr std::uint64_t kTrialsSeed = 79;
constexpr std::uint16_t kTrialsPadA = 1u << 12;
constexpr std::uint16_t kTrialsPadX = 1u << 14;

class KitSewersTrials : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kTrialsSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kTrialsSeed);
  }
  void TearDown() override { kit.Shutdown(); }

  void StartTheChapter() {
    // started by hand: the sewers are not yet reached from another level
    kit.Levels()->StartChapter("game:\\levels\\sewers", "stealthRoom", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    FindHero();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  void FindHero() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f", kit.CurrentZone().c_str(), at.x, at.y, at.z);
  }

  // Walks the points and waits for the zone the last of them leads into.
  void WalkInto(const std::vector<Vector3>& points, const std::string& zone) {
    kitcarnival::WalkThrough(kit, *hero, points, 4000, [&] { return kit.CurrentZone() == zone; });
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == zone; }, 300)) << Where();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    FindHero();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  }

  // Through the stealth room's east wall and its corridor, into the main tunnel.
  void WalkIntoTheMainTunnel() {
    ASSERT_EQ(kit.CurrentZone(), "stealthRoom");
    WalkInto({Vector3(10.0f, 0.0f, 6.0f), Vector3(14.7f, 0.0f, 6.0f)}, "maintunnel");
    const Vector3 at = hero->GetWorldPosition();
    EXPECT_NEAR(at.x, 6.0f, 0.3f) << Where();
    EXPECT_NEAR(at.z, 1.5f, 0.3f) << Where();
  }

  // A button pressed for a frame, then let go for a frame.
  void Tap(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
  }

  template <class Script>
  Script* ScriptOf(const std::string& name) const {
    Critter* critter = kit.FindCritter(name);
    return critter != nullptr ? dynamic_cast<Script*>(critter->GetScript()) : nullptr;
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitSewersTrials, IntoTheMainTunnelTheBlocksAreCountedAfterTheZoneScriptsFirstEntryAndTheHeadSpeaks) {
  StartTheChapter();
  WalkIntoTheMainTunnel();
  // The zone script's entry ran before the set-up: both standing blocks counted once.
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 2);
  Critter* blockB = kit.FindCritter("doorrockblockB");
  ASSERT_NE(blockB, nullptr);
  EXPECT_FALSE(blockB->GetFlags() & TorvaSceneNode::kFlagHidden);
  // Walking on into the hall: Vexmo's head appears; he walks in and listens.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 3.5f)}, 600,
                                       [&] { return !hero->controlEnabled; }))
      << Where();
  const auto listening = [&] {
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    return !stack.empty() && ToLower(stack.back()) == "taddolisteningtovexmomt";
  };
  ASSERT_TRUE(kit.StepUntil(listening, 600)) << testing::PrintToString(kit.ScriptStack(*hero));
  const Locator* standing = kit.FindLocator("locator_taddostanding");
  ASSERT_NE(standing, nullptr);
  EXPECT_NEAR(hero->GetWorldPosition().z, standing->location.z, 0.05f);
  EXPECT_FALSE(hero->controlEnabled);
  // He listens, then it ends and he has control again where he stands.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 1200)) << testing::PrintToString(kit.ScriptStack(*hero));
  EXPECT_FALSE(listening());
  EXPECT_NEAR(hero->GetWorldPosition().x, standing->location.x, 0.05f) << Where();
  EXPECT_NEAR(hero->GetWorldPosition().z, standing->location.z, 0.05f) << Where();
}

}  // namespace
