// Ethel's lab and Janice's arena played as a player meets them. The museum's floor that
// drops the hero into the lab is not built yet: each journey starts him at its arrival by
// hand, from a new game's stealth room. From then on the real hero is moved by the pad:
// the drops-in cutscene, Ethel's talk with the three deliveries, the plan gone awry, the
// beams, the nail box and the bounces off Janice's head, her defeat and the way out; the
// lab's and the arena's drawbridges to the stealth room and the main tunnel and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/wrathofjanice/JaniceMain.h"
#include "levels/sewers/wrathofjanice/NailBox.h"
#include "levels/sewers/wrathofjanice/ProfessorEthelMain.h"
#include "levels/sewers/wrathofjanice/WrathOfJanice.h"
#include "objects/Critter.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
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
    return FormatString("%s at %.2f %.2f %.2f, top %s, health %d, control %d, frozen %d", kit.CurrentZone().c_str(), at.x,
                        at.y, at.z, hero->GetScript() != nullptr ? hero->GetScript()->GetClassName().c_str() : "-",
                        hero->health, hero->controlEnabled, hero->frozen);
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
  auto* ethel = ScriptOf<ProfessorEthelMain>(kit, "professorEthel");
  ASSERT_NE(ethel, nullptr);
  EXPECT_EQ(ethel->state, ProfessorEthelMain::kStateIdle);
  EXPECT_FALSE(Hidden(kit.FindCritter("professorEthel")));
  EXPECT_FALSE(Hidden(kit.FindCritter("activator_professorEthel")));
  EXPECT_FALSE(Hidden(hero));
  EXPECT_EQ(ToLower(kit.ZoneSong()), "ethelslab");
  // Janice waits, hidden, until Ethel's plan goes awry.
  auto* janice = ScriptOf<JaniceMain>(kit, "janice");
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
  auto* ethel = ScriptOf<ProfessorEthelMain>(kit, "professorEthel");
  ASSERT_NE(ethel, nullptr);
  TalkToEthel();
  EXPECT_FALSE(level->pendingDelivery);
  ASSERT_TRUE(kit.StepUntil([&] { return ethel->state == ProfessorEthelMain::kStateHintFuel; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return ethel->state == ProfessorEthelMain::kStateIdle && HeroFree(); }, 600));

  // The third: she has them all, and the delivery of all three is reported once.
  level->HandleMessage(nullptr, SewersLevelMain::kSolveThrottleUp, 0);  // set by hand, as above
  kit.LogMessages(true);
  achievements_test::ScopedRecordingAchievements achievements;
  TalkToEthel();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("PlanGoesAwryCutscene") != nullptr; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("PlanGoesAwryCutscene") == nullptr && HeroFree(); }, 60 * 20))
      << Where();
  EXPECT_EQ(kit.FindCritter("professorEthel"), nullptr) << "she has left";
  auto* janice = ScriptOf<JaniceMain>(kit, "janice");
  ASSERT_NE(janice, nullptr);
  EXPECT_EQ(janice->state, JaniceMain::kStateIdle);
  EXPECT_FALSE(Hidden(janice->GetNode()));
  EXPECT_EQ(ToLower(hero->fields.targetLocation), "loadfrommaintunnellower");
  EXPECT_NEAR(hero->GetWorldPosition().x, 9.2f, 0.05f);
  EXPECT_EQ(ToLower(kit.ZoneSong()), "wrathofjanice");
  EXPECT_EQ(achievements->AmountsOf(ProfessorEthelMain::kAchievementAllDelivered),
            std::vector<int32_t>{ProfessorEthelMain::kAchievementAmount});
  EXPECT_TRUE(achievements->AmountsOf(JaniceMain::kAchievementJaniceBeaten).empty());
}


// Through the open drawbridges: west from the lab into the stealth room and back, then south
// from the arena into the main tunnel and back down to its lower arrival.
TEST_F(KitSewersArena, TheDrawbridgesLeadToTheStealthRoomAndTheMainTunnelAndBack) {
  DropIn();
  WatchTheDropIn();
  const auto through = [&](const std::vector<Vector3>& way, const char* zone) {
    const std::string from = kit.CurrentZone();
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 60 * 30, [&] { return kit.CurrentZone() != from; })) << Where();
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), zone);
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return HeroFree(); }, 600)) << Where();
  };
  const auto at = [&](float x, float z, const char* target) {
    EXPECT_NEAR(hero->GetWorldPosition().x, x, 0.1f) << Where();
    EXPECT_NEAR(hero->GetWorldPosition().z, z, 0.1f) << Where();
    EXPECT_EQ(ToLower(hero->fields.targetLocation), target);
  };
  ASSERT_NO_FATAL_FAILURE(through({Vector3(1.0f, 0.0f, 6.0f), Vector3(-2.85f, 0.0f, 6.0f)}, "stealthRoom"));
  at(1.5f, 6.0f, "loadfromwrathofjanice");
  ASSERT_NO_FATAL_FAILURE(through({Vector3(0.5f, 0.0f, 6.0f), Vector3(-2.85f, 0.0f, 6.0f)}, "wrathofjanice"));
  at(0.8f, 6.0f, "loadfromstealthroom");
  EXPECT_NE(kit.FindCritter("professorEthel"), nullptr);
  // Through the lab's gate and south past the arena's drawbridge.
  ASSERT_NO_FATAL_FAILURE(through({Vector3(4.0f, 0.0f, 4.0f), Vector3(8.6f, 0.0f, 4.0f), Vector3(9.5f, 0.0f, 2.5f),
                                   Vector3(9.5f, 0.0f, -2.85f)},
                                  "maintunnel"));
  at(11.0f, 7.0f, "loadfromwrathofjanice");
  ASSERT_NO_FATAL_FAILURE(through({Vector3(12.0f, 0.0f, 7.0f), Vector3(14.85f, 0.0f, 7.0f)}, "wrathofjanice"));
  at(9.2f, 6.0f, "loadfrommaintunnellower");
  // Ethel still waits in her lab; nothing of the fight has begun.
  EXPECT_NE(kit.FindCritter("professorEthel"), nullptr);
  auto* janice = ScriptOf<JaniceMain>(kit, "janice");
  ASSERT_NE(janice, nullptr);
  EXPECT_EQ(janice->state, JaniceMain::kStateHidden);
}


// The hero's way through the fight, each scene watched or (once seen) skipped by A.
class KitSewersArenaFight : public KitSewersArena {
 protected:
  // A scene from its start: watched to its end, or skipped with A as soon as it runs. The
  // hero stands afterwards either way: the skip is not also his jump.
  void Scene(const char* name, bool skip, bool byKey = false) {
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode(name) != nullptr; }, 600)) << name << " " << Where();
    ASSERT_TRUE(kit.Step(2));
    if (skip && byKey) {
      // The space bar skips as A does.
      kit.Key(platform::VK_SPACE, true);
      ASSERT_TRUE(kit.Step());
      kit.Key(platform::VK_SPACE, false);
      ASSERT_TRUE(kit.Step());
    } else if (skip) {
      ASSERT_TRUE(Press(kArenaSkip));
    }
    // A skip ends it at once.
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode(name) == nullptr; }, skip ? 2 : 60 * 20)) << name << " " << Where();
    if (std::string(name) == "LeavingRoachfortCutscene") return;
    ASSERT_TRUE(kit.StepUntil([&] { return HeroFree(); }, 120)) << name << " " << Where();
    const float standing = hero->GetWorldPosition().y;
    ASSERT_TRUE(kit.Step(20));
    EXPECT_NEAR(hero->GetWorldPosition().y, standing, 1e-3f) << name << ": he stands";
  }

  // Dropped in, with the three trials' items delivered, until Janice is out.
  void UntilJaniceIsOut(bool skip) {
    DropIn();
    Scene("TaddoDropsInCutscene", skip, true);
    EXPECT_FALSE(Hidden(kit.FindCritter("activator_professorEthel")));
    EXPECT_EQ(ScriptOf<ProfessorEthelMain>(kit, "professorEthel")->state, ProfessorEthelMain::kStateIdle);
    SewersLevelMain* level = SewersLevelMain::Current();
    ASSERT_NE(level, nullptr);
    // set by hand: the three trials are played in their own journeys
    for (int32_t solve : {SewersLevelMain::kSolveBasketCase, SewersLevelMain::kSolvePropellerRoom,
                          SewersLevelMain::kSolveThrottleUp}) {
      level->HandleMessage(nullptr, solve, 0);
    }
    TalkToEthel();
    Scene("PlanGoesAwryCutscene", skip);
    EXPECT_EQ(kit.FindCritter("professorEthel"), nullptr) << "she has left";
    janice = ScriptOf<JaniceMain>(kit, "janice");
    ASSERT_NE(janice, nullptr);
    EXPECT_EQ(janice->state, JaniceMain::kStateIdle);
    EXPECT_NEAR(hero->GetWorldPosition().x, 9.2f, 0.05f);
  }

  // Past the gate, into her beams once, and three bounces into the box.
  void BeatJanice(bool skip) {
    // Past the gate into the arena: the battle begins behind him.
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(12.0f, 0.0f, 4.0f)}, 600)) << Where();
    EXPECT_EQ(janice->state, JaniceMain::kStateSearching);
    auto* gate = ScriptOf<BridgeMainTunnelMain>(kit, "bridgemaintunnel");
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->state == BasicDoorMain::kStateClosing || gate->state == BasicDoorMain::kStateClosed);

    // Into her beams' sweep before her: a beam finds him, he crackles and hurts.
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(16.0f, 0.0f, 4.0f), Vector3(18.0f, 0.0f, 7.0f)}, 600,
                                         [&] { return hero->health < hero->maxHealth; }))
        << Where();
    bool crackled = false;
    for (const KitSound& sound : kit.PlayingSounds()) {
      crackled = crackled || ToLower(sound.name).find("jantaddocrackle") != std::string::npos;
    }
    EXPECT_TRUE(crackled);
    EXPECT_EQ(hero->health, hero->maxHealth - 2);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(16.0f, 0.0f, 3.0f), Vector3(11.5f, 0.0f, 3.0f)}, 900)) << Where();
    for (int hit = 1; hit <= 3; ++hit) {
      SCOPED_TRACE(hit);
      // Up the ramp to the box's switch on the ledge.
      ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero,
                                           {Vector3(hero->GetWorldPosition().x, 0.0f, 3.0f), Vector3(11.5f, 0.0f, 3.0f),
                                            Vector3(11.5f, 0.0f, 12.0f), Vector3(16.8f, 2.65f, 12.0f), Vector3(17.1f, 2.65f, 12.6f)},
                                           3600, [&] { return hero->fields.activatorTarget == "switch_nailBox"; }))
          << Where();
      ASSERT_TRUE(Press(kArenaUse));
      auto* box = ScriptOf<NailBoxMain>(kit, "nailbox");
      ASSERT_NE(box, nullptr);
      ASSERT_TRUE(kit.StepUntil([&] { return box->state == BasicDoorMain::kStateOpen && HeroFree(); }, 300)) << Where();
      // Back to the ledge's middle, facing her.
      ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(17.1f, 2.65f, 12.0f), Vector3(17.4f, 2.65f, 12.0f)}, 300)) << Where();
      // A hop east onto her head throws him high over her and down into the box.
      platform::GamePadState hop = kitcarnival::StickToward(kit, *hero, Vector3(19.0f, 2.6f, 12.0f));
      hop.buttons = kArenaJump;
      kit.Pad(0, hop);
      const int hitsBefore = janice->hitsLeft;
      float highest = 0.0f;
      const bool bounced = kit.StepUntil(
          [&] {
            highest = std::max(highest, hero->GetWorldPosition().y);
            kit.Pad(0, kitcarnival::StickToward(kit, *hero, Vector3(19.0f, 2.6f, 12.0f)));
            return ToLower(hero->GetScript()->GetClassName()) == "taddojanicetrampoline";
          },
          120);
      kit.Pad(0, platform::GamePadState{});
      ASSERT_TRUE(bounced) << Where();
      ASSERT_TRUE(kit.StepUntil(
          [&] {
            highest = std::max(highest, hero->GetWorldPosition().y);
            return janice->hitsLeft < hitsBefore ||
                   (hero->onGround && hero->GetWorldPosition().y < highest - 1.0f && ToLower(hero->GetScript()->GetClassName()) == "taddomain");
          },
          60 * 12))
          << Where();
      EXPECT_GT(highest, 20.0f);
      ASSERT_EQ(janice->hitsLeft, hitsBefore - 1) << Where();
      if (hit < 3) {
        EXPECT_EQ(janice->state, JaniceMain::kStateHeadHit);
        ASSERT_TRUE(kit.StepUntil([&] { return janice->state == JaniceMain::kStateSearching && HeroFree(); }, 600)) << Where();
      }
    }

    // The third hit beats her: her defeat plays, then the arena opens and the way out shows.
    Scene("JaniceDefeatCutscene", skip);
    EXPECT_EQ(kit.FindCritter("janice"), nullptr);
    for (const char* name : {"bridgemaintunnel", "bridgestealthroom", "arenamainbridge"}) {
      auto* bridge = ScriptOf<BasicDoorMain>(kit, name);
      ASSERT_NE(bridge, nullptr) << name;
      EXPECT_TRUE(bridge->state == BasicDoorMain::kStateOpen || bridge->state == BasicDoorMain::kStateOpening) << name;
    }
    EXPECT_FALSE(Hidden(kit.FindCritter("janiceReward")));
    EXPECT_NE(kit.FindCritter("nailboxgiblets"), nullptr);
    EXPECT_EQ(ToLower(kit.ZoneSong()), "postbosstune");
    EXPECT_FALSE(Hidden(kit.FindCritter("activator_taddoExitGasCanister")));

  }

  // Onto the canister's pad: the leaving scene, then the crypt city.
  void Leave(bool skip) {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(25.0f, 0.0f, 4.5f), Vector3(25.0f, 0.0f, 3.6f)}, 1800,
                                         [&] { return hero->fields.activatorTarget == "TaddoExitGasCanister"; }))
        << Where();
    ASSERT_TRUE(Press(kArenaUse));
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindNode("LeavingRoachfortCutscene") != nullptr; }, 60)) << Where();
    if (skip) {
      ASSERT_TRUE(Press(kArenaSkip));
    }
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          if (kit.CurrentZone() != "wrathofjanice") return true;
          // Hidden from the scene's end until the level changes.
          if (kit.FindNode("LeavingRoachfortCutscene") == nullptr) {
            EXPECT_TRUE(Hidden(hero));
          }
          return false;
        },
        60 * 10))
        << Where();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    EXPECT_EQ(kit.CurrentZone(), "gatekeeperjam");
    auto* arrived = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(ToLower(arrived->fields.targetLocation), "loadfromwrathofjanice");
  }

  JaniceMain* janice = nullptr;
};

TEST_F(KitSewersArenaFight, HeBouncesOffJanicesHeadIntoTheNailBoxThreeTimesAndLeavesTheSewers) {
  achievements_test::ScopedRecordingAchievements achievements;
  UntilJaniceIsOut(false);
  EXPECT_TRUE(achievements->AmountsOf(JaniceMain::kAchievementJaniceBeaten).empty());
  BeatJanice(false);
  // Her defeat is reported once.
  EXPECT_EQ(achievements->AmountsOf(JaniceMain::kAchievementJaniceBeaten), std::vector<int32_t>{1});
  Leave(false);
  EXPECT_EQ(achievements->AmountsOf(JaniceMain::kAchievementJaniceBeaten), std::vector<int32_t>{1});
}

// The first skipped by the space bar, the others by A.
TEST_F(KitSewersArenaFight, EveryArenaSceneSkippedGivesTheSameOutcomeWithTheHeroStanding) {
  for (const char* scene : {"TaddoDropsInCutscene", "PlanGoesAwryCutscene", "JaniceDefeatCutscene", "LeavingRoachfortCutscene"}) {
    kit.CurrentSaveSlot()->MarkCutsceneSeen(scene);  // by hand: a save that has seen the scenes
  }
  UntilJaniceIsOut(true);
  BeatJanice(true);
  Leave(true);
}

TEST_F(KitSewersArenaFight, SavedAfterHerDefeatAndContinuedTheArenaStaysOpenAndTheBoxBroken) {
  UntilJaniceIsOut(false);
  BeatJanice(false);
  // Saved by hand, as a save point does, and continued twice: this tests the beaten arena
  // across a save alone. He comes back at his entry by the main tunnel each time.
  KitStateParts continued[2];
  for (KitStateParts& parts : continued) {
    kit.Save();
    ASSERT_TRUE(kit.Continue(0)) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "wrathofjanice");
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return HeroFree(); }, 600)) << Where();
    parts = kit.StateParts();
  }
  EXPECT_EQ(continued[1].saved, continued[0].saved);
  EXPECT_NEAR(hero->GetWorldPosition().x, 9.2f, 0.05f);
  EXPECT_EQ(kit.FindCritter("janice"), nullptr);
  EXPECT_NE(kit.FindCritter("nailboxgiblets"), nullptr) << "the box lies broken at once";
  for (const char* name : {"bridgemaintunnel", "bridgestealthroom", "arenamainbridge"}) {
    auto* bridge = ScriptOf<BasicDoorMain>(kit, name);
    ASSERT_NE(bridge, nullptr) << name;
    EXPECT_EQ(bridge->state, BasicDoorMain::kStateOpen) << name;
  }
  EXPECT_FALSE(Hidden(kit.FindCritter("activator_taddoExitGasCanister")));
}

}  // namespace
