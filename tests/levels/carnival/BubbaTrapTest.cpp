#include "levels/carnival/midway/BubbaTrapRegionMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MidwayGamesTestSupport.h"
#include "levels/carnival/midway/BubbaGatorDoorsMain.h"
#include "levels/carnival/midway/FiveLeggedChairMain.h"
#include "objects/Critter.h"
#include "scene/RegionTrigger.h"

namespace {

using midway_games_test::MidwayGamesFixture;
using midway_games_test::RecordingTarget;

class BubbaTrap : public MidwayGamesFixture {
 protected:
  void SetUp() override {
    MidwayGamesFixture::SetUp();
    LoadRegions(
        "[BubbaTrap] { instanceName = bubbatrap; type = cube; Location = 0 0 0; Scale = 1 1 1; "
        "Rotation = 0 0 0 1; Zone = 1; }\n");
    TorvaSceneNode* node = FindNodeInNameMap("bubbatrap");
    ASSERT_NE(node, nullptr);
    trap = dynamic_cast<BubbaTrapRegionMain*>(node->GetScript());
    ASSERT_NE(trap, nullptr);
    doors = Make<BubbaGatorDoorsMain>("bubbaGatorDoors");
    coin = Make<RecordingTarget>("bubbacoin");
    for (int i = 1; i <= 3; ++i) gators.push_back(Make<TrapBubbaGatorMain>("trapbubbagator" + std::to_string(i)));
  }

  // The zone-loaded broadcast, critters in order (sent by hand: the load is not under test).
  void ZoneLoaded() {
    for (TrapBubbaGatorMain* gator : gators) gator->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
    doors->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  }

  BubbaTrapRegionMain* trap = nullptr;
  BubbaGatorDoorsMain* doors = nullptr;
  RecordingTarget* coin = nullptr;
  std::vector<TrapBubbaGatorMain*> gators;
};

TEST_F(BubbaTrap, TheLoadCountsTheSleepingGatorsHidesTheCoinAndOpensTheDoors) {
  coin->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  ZoneLoaded();
  EXPECT_EQ(trap->count, 3);
  EXPECT_TRUE(Hidden(coin->GetNode()));
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  for (TrapBubbaGatorMain* gator : gators) EXPECT_TRUE(gator->IsPaused());
  // A second broadcast (a spawn or a second load) does not count anyone twice.
  gators[0]->HandleMessage(nullptr, 6, 0);  // sent by hand: the count alone
  EXPECT_EQ(trap->count, 3);
}

TEST_F(BubbaTrap, SpringsOncePerLifeAndShowsItsCameraOnceEver) {
  ZoneLoaded();
  // Crossings are sent by hand: the region's trigger is the engine's and not under test.
  trap->OnEnter(gators[0]->GetNode());  // by hand: a crossing alone
  EXPECT_FALSE(trap->sprung) << "only the hero springs it";

  trap->OnEnter(hero);  // by hand: a crossing alone
  EXPECT_TRUE(trap->sprung);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateClosing);
  EXPECT_EQ(CurrentCamera(), "camera_bubbatrap");
  EXPECT_TRUE(trap->didCamera);
  for (TrapBubbaGatorMain* gator : gators) {
    EXPECT_TRUE(gator->awake);
    EXPECT_FALSE(gator->IsPaused());
    EXPECT_EQ(gator->state, BubbaGatorMain::kWander);
  }
  ASSERT_TRUE(RunUntil([&] { return doors->state == BasicDoorMain::kStateClosed; }, 3.0f, {doors}));

  // Leaving while sprung does nothing.
  trap->OnExit(hero);  // by hand: a crossing alone
  EXPECT_EQ(doors->state, BasicDoorMain::kStateClosed);

  // The hero died: the doors open and the trap is armed again.
  trap->HandleMessage(nullptr, BubbaTrapRegionMain::kMessageRespawned, 0);  // sent by hand: the respawn alone
  EXPECT_FALSE(trap->sprung);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpening);
  RestorePlayerCamera(0.0f);
  GetCameraManager()->SetCurrentCamera("taddocam", 0.0f);

  // Saved and reloaded: the camera stays shown once.
  auto* reloaded = Reloaded<BubbaTrapRegionMain>(*trap, "trapcopy");
  EXPECT_TRUE(reloaded->didCamera);
  EXPECT_NE(trap->SaveVariables().find("didcamera"), std::string::npos);
  trap->OnExit(hero);  // by hand: a crossing alone
  EXPECT_TRUE(trap->sprung);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateClosing);
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

TEST_F(BubbaTrap, TheCoinShowsAfterTheThirdGatorOnlyAndTheRegionGoesOff) {
  ZoneLoaded();
  trap->OnEnter(hero);  // by hand: the region's trigger is not under test
  ASSERT_TRUE(RunUntil([&] { return doors->state == BasicDoorMain::kStateClosed; }, 3.0f, {doors}));
  auto* trigger = dynamic_cast<RegionTrigger*>(trap->GetNode());
  ASSERT_NE(trigger, nullptr);
  for (size_t i = 0; i < gators.size(); ++i) {
    SCOPED_TRACE(i);
    gators[i]->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // by hand: each death alone
    // A death reported twice counts once.
    gators[i]->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // by hand: a death reported twice
    const bool last = i + 1 == gators.size();
    EXPECT_EQ(trap->count, static_cast<int32_t>(gators.size() - i - 1));
    EXPECT_EQ(Hidden(coin->GetNode()), !last);
    EXPECT_EQ(trigger->IsEnabled(), !last);
    EXPECT_EQ(doors->state == BasicDoorMain::kStateOpening, last);
  }
  // With no gator left the trap never springs again, so the doors cannot close for good.
  ASSERT_TRUE(RunUntil([&] { return doors->state == BasicDoorMain::kStateOpen; }, 3.0f, {doors}));
  trap->HandleMessage(nullptr, BubbaTrapRegionMain::kMessageRespawned, 0);  // by hand: respawn alone
  trap->OnEnter(hero);  // by hand: a crossing alone
  EXPECT_FALSE(trap->sprung);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
}

TEST_F(BubbaTrap, AnEmptyTrapDoesNotSpring) {
  // A zone whose gators are all gone (none reported at load) but whose region is still on.
  doors->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  trap->OnEnter(hero);  // by hand: a crossing alone
  EXPECT_FALSE(trap->sprung);
  EXPECT_EQ(doors->state, BasicDoorMain::kStateOpen);
  EXPECT_FALSE(trap->didCamera);
}

TEST_F(BubbaTrap, AWokenGatorPatrolsItsLocatorAndStaysAwakeAcrossASave) {
  TrapBubbaGatorMain* gator = gators[0];
  EXPECT_FLOAT_EQ(gator->chaseRangeOverride, TrapBubbaGatorMain::kChaseRange);
  EXPECT_EQ(gator->GetCritter()->GetTypeName(), "bubbagator");
  EXPECT_FALSE(gator->GetCritter()->keepAfterDeath);
  gator->patrolLocName = "locator_gatorPatrol";
  gator->Activate();  // by hand: the trap's start alone
  EXPECT_TRUE(gator->awake);
  EXPECT_EQ(gator->state, BubbaGatorMain::kWander);
  EXPECT_FLOAT_EQ(gator->home.x, 7.0f);
  EXPECT_FLOAT_EQ(gator->home.z, 2.0f);

  auto* again = Reloaded<TrapBubbaGatorMain>(*gator, "trapbubbagatorcopy");
  EXPECT_TRUE(again->awake);
  EXPECT_EQ(again->patrolLocName, "locator_gatorPatrol");
  again->HandleMessage(nullptr, 6, 0);  // by hand: the load is not under test
  EXPECT_FALSE(again->IsPaused());
  // A missing locator leaves the home where it was.
  gators[1]->patrolLocName = "locator_nowhere";
  const Vector3 before = gators[1]->home;
  gators[1]->Activate();  // by hand: the trap start alone
  EXPECT_FLOAT_EQ(gators[1]->home.x, before.x);
}

TEST_F(BubbaTrap, TheCagedGatorsDeathDropsTheChairWithTheHeroHiddenAndHeldUntilItLands) {
  auto* chair = Make<FiveLeggedChairMain>("FiveLeggedChair");
  auto* caged = Make<CageBubbaMain>("cagebubba");
  EXPECT_FALSE(caged->GetCritter()->keepAfterDeath);
  EXPECT_FALSE(chair->GetCritter()->IsCollisionEnabled());
  hero->AttachScriptByName("noscript");
  TorvaScript* heroBase = hero->GetScript();

  caged->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);  // by hand: the death alone
  EXPECT_EQ(chair->state, BasicDoorMain::kStateOpening);
  EXPECT_TRUE(chair->GetCritter()->IsCollisionEnabled());
  EXPECT_EQ(CurrentCamera(), "camera_chairdrop");
  EXPECT_TRUE(HeroHidden());
  EXPECT_NE(hero->GetScript(), heroBase);
  EXPECT_TRUE(HeroHeld());

  Run(midway_games_test::kDoorSeconds * 0.5f, {chair});
  EXPECT_TRUE(HeroHidden()) << "held until the clip ends";
  ASSERT_TRUE(RunUntil([&] { return chair->state == BasicDoorMain::kStateOpen; }, 2.0f, {chair}));
  EXPECT_FALSE(HeroHidden());
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // Saved dropped, the chair comes back standing in the way, and a late 20 holds no one.
  auto* again = Reloaded<FiveLeggedChairMain>(*chair, "fiveleggedchaircopy");
  EXPECT_EQ(again->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(again->GetCritter()->IsCollisionEnabled());
  again->HandleMessage(nullptr, FiveLeggedChairMain::kMessageDrop, 0);  // by hand: a second drop alone
  EXPECT_FALSE(HeroHidden());
  EXPECT_EQ(hero->GetScript(), heroBase);
}

}  // namespace
