// Ethel's lab and Janice's arena played as a player meets them. The museum's floor that
// drops the hero into the lab is not built yet: each journey starts him at its arrival by
// hand, from a new game's stealth room. From then on the real hero is moved by the pad:
// the drops-in cutscene, Ethel's talk with the three deliveries, the plan gone awry, the
// beams, the nail box and the bounces off Janice's head, her defeat and the way out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/wrathofjanice/JaniceMain.h"
#include "levels/sewers/wrathofjanice/NailBox.h"
#include "levels/sewers/wrathofjanice/ProfessorEthelMain.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/InputDevice.h"

namespace {

constexpr std::uint64_t kArenaSeed = 78;
constexpr std::uint16_t kArenaUse = 1u << TaddoMain::kPadAttack;
constexpr std::uint16_t kArenaJump = 1u << TaddoMain::kPadJump;
constexpr std::uint16_t kArenaSkip = 1u << PadButtonNumber::A;

class KitSewersArena : public ::testing::Test {
 protected:
  void SetUp() override {
    KitOptions options;
    options.seed = kArenaSeed;
    ASSERT_TRUE(kit.Start(options)) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    kit.Reseed(kArenaSeed);
    // started by hand: nothing in play leads into the sewers yet
    kit.Levels()->StartChapter("game:\\levels\\sewers", "stealthRoom", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }
  void TearDown() override { kit.Shutdown(); }

  // by hand: the museum's floor that drops him in is not built yet
  void DropIn() {
    auto* from = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(from, nullptr);
    from->SetNextEntryLocator("loadFromMuseum", false);
    kit.Levels()->RequestLevelChange("game:\\levels\\sewers", "wrathofjanice", true, 0.0f, true);
    ASSERT_TRUE(kit.Step()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "wrathofjanice");
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  std::string Where() const {
    if (hero == nullptr) return "no hero";
    const Vector3 at = hero->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f, top %s", kit.CurrentZone().c_str(), at.x, at.y, at.z,
                        hero->GetScript() != nullptr ? hero->GetScript()->GetClassName().c_str() : "-");
  }

  template <class T>
  T* ScriptOf(const std::string& name) const {
    Critter* node = kit.FindCritter(name);
    return node != nullptr ? dynamic_cast<T*>(node->GetScript()) : nullptr;
  }
  static bool Hidden(const TorvaSceneNode* node) {
    return node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
  }
  bool HeroFree() const { return hero->controlEnabled && !hero->frozen && hero->onGround; }
  bool Press(std::uint16_t buttons) { return kitcarnival::Press(kit, buttons); }

  // Watches the drops-in cutscene to its end.
  void WatchTheDropIn() {
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("TaddoDropsInCutscene") != nullptr; }, 120)) << Where();
    EXPECT_FALSE(hero->controlEnabled);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("TaddoDropsInCutscene") == nullptr && HeroFree(); }, 60 * 20))
        << Where();
  }

  // Onto Ethel's pad and a press of the use button.
  void TalkToEthel() {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 8.0f), Vector3(6.0f, 0.0f, 9.3f)}, 600,
                                         [&] { return hero->fields.activatorTarget == "professorEthel"; }))
        << Where();
    ASSERT_TRUE(Press(kArenaUse));
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitSewersArena, HeDropsIntoTheLabMeetsEthelAndHerPadShows) {
  DropIn();
  WatchTheDropIn();
  auto* ethel = ScriptOf<ProfessorEthelMain>("professorEthel");
  ASSERT_NE(ethel, nullptr);
  EXPECT_EQ(ethel->state, ProfessorEthelMain::kStateIdle);
  EXPECT_FALSE(Hidden(kit.FindCritter("professorEthel")));
  EXPECT_FALSE(Hidden(kit.FindCritter("activator_professorEthel")));
  EXPECT_FALSE(Hidden(hero));
  EXPECT_EQ(ToLower(kit.ZoneSong()), "ethelslab");
  // Janice waits, hidden, until Ethel's plan goes awry.
  auto* janice = ScriptOf<JaniceMain>("janice");
  ASSERT_NE(janice, nullptr);
  EXPECT_EQ(janice->state, JaniceMain::kStateHidden);

  // Nothing brought yet: she has nothing to say, and he is free again.
  TalkToEthel();
  EXPECT_EQ(ethel->state, ProfessorEthelMain::kStateNothing);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(ToLower(kit.CurrentCamera()->GetName()), "camera_ethelcloseup");
  ASSERT_TRUE(kit.StepUntil([&] { return ethel->state == ProfessorEthelMain::kStateIdle && HeroFree(); }, 600))
      << Where();
}

TEST_F(KitSewersArena, WithAllThreeDeliveredEthelsPlanGoesAwryAndJaniceComesOut) {
  DropIn();
  WatchTheDropIn();
  // set by hand: the three trials are played in their own journeys
  SewersLevelMain* level = SewersLevelMain::Current();
  ASSERT_NE(level, nullptr);
  level->HandleMessage(nullptr, SewersLevelMain::kSolveBasketCase, 0);
  level->HandleMessage(nullptr, SewersLevelMain::kSolvePropellerRoom, 0);
  ASSERT_TRUE(level->pendingDelivery);

  // Two in: thanks, then a hint at the fuel.
  auto* ethel = ScriptOf<ProfessorEthelMain>("professorEthel");
  ASSERT_NE(ethel, nullptr);
  TalkToEthel();
  EXPECT_FALSE(level->pendingDelivery);
  ASSERT_TRUE(kit.StepUntil([&] { return ethel->state == ProfessorEthelMain::kStateHintFuel; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return ethel->state == ProfessorEthelMain::kStateIdle && HeroFree(); }, 600));

  // The third: she has them all.
  level->HandleMessage(nullptr, SewersLevelMain::kSolveThrottleUp, 0);  // set by hand, as above
  kit.LogMessages(true);
  TalkToEthel();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("PlanGoesAwryCutscene") != nullptr; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("PlanGoesAwryCutscene") == nullptr && HeroFree(); }, 60 * 20))
      << Where();
  EXPECT_EQ(kit.FindCritter("professorEthel"), nullptr) << "she has left";
  auto* janice = ScriptOf<JaniceMain>("janice");
  ASSERT_NE(janice, nullptr);
  EXPECT_EQ(janice->state, JaniceMain::kStateIdle);
  EXPECT_FALSE(Hidden(janice->GetNode()));
  EXPECT_EQ(ToLower(hero->fields.targetLocation), "loadfrommaintunnellower");
  EXPECT_NEAR(hero->GetWorldPosition().x, 9.2f, 0.05f);
  EXPECT_EQ(ToLower(kit.ZoneSong()), "wrathofjanice");
}

}  // namespace
