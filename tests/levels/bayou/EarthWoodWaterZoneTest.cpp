#include "levels/bayou/earthwoodwater/EarthWoodWaterZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EarthWoodWaterTestSupport.h"
#include "foundation/TextData.h"
#include "levels/bayou/earthwoodwater/PellardsShip.h"
#include "render/scene/SceneRenderer.h"

namespace {

using eww_test::EwwFixture;
using switch_test::RecordingTarget;

class EarthWoodWaterZone : public EwwFixture {
 protected:
  void TearDown() override {
    GetSceneFarCull() = SceneFarCull();
    EwwFixture::TearDown();
  }

  template <class Zone>
  Zone* MakeZone() {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("zone");
    Scene().AddNode(node, 0);
    auto* script = new Zone(node);
    node->AttachScript(script);
    return script;
  }
};

TEST_F(EarthWoodWaterZone, EveryEntrySetsTheCullingDistances) {
  auto* zone = MakeZone<EarthWoodandWaterRegionMain>();
  // Entered, entered again while in, and after leaving: each entry writes the four limits.
  for (int entry = 0; entry < 3; ++entry) {
    GetSceneFarCull() = SceneFarCull();
    // Left and entered by hand: tests the culling the entry sets alone.
    if (entry == 2) zone->OnExit(hero);
    zone->OnEnter(hero);
    const SceneFarCull& cull = GetSceneFarCull();
    EXPECT_FLOAT_EQ(cull.world[0], 55.0f) << entry;
    EXPECT_FLOAT_EQ(cull.world[1], 55.0f) << entry;
    EXPECT_FLOAT_EQ(cull.models[0], 40.0f) << entry;
    EXPECT_FLOAT_EQ(cull.models[1], 40.0f) << entry;
  }
}

// Both fan-boat zones: a chapter replay puts the hero in the fan boat, any other
// entry leaves his vehicle alone; the moles start once, on the first entry.
TEST_F(EarthWoodWaterZone, FirstEntryStartsTheMolesAndAReplayRidesTheFanBoat) {
  for (const bool ship : {false, true}) {
    for (const bool replay : {false, true}) {
      SCOPED_TRACE(std::string(ship ? "ship" : "eww") + (replay ? " replay" : " play"));
      hero->SetVehicleName("");
      levels->loadKind = kLoadChapter;
      levels->chapterReplay = replay;
      const std::string moleName = std::string("mondomole") + (ship ? "S" : "E") + (replay ? "1" : "0");
      auto* mole = Make<RecordingTarget>(moleName);
      auto* other = Make<RecordingTarget>("gator" + moleName);
      TorvaScript* zone = ship ? static_cast<TorvaScript*>(MakeZone<PellardsShipRegionMain>())
                               : static_cast<TorvaScript*>(MakeZone<EarthWoodandWaterRegionMain>());
      // Entered twice by hand: tests what the entry starts alone.
      zone->OnEnter(hero);
      zone->OnEnter(hero);
      EXPECT_EQ(hero->fields.vehicle, replay ? "fanboat" : "");
      EXPECT_EQ(std::count(mole->log.begin(), mole->log.end(), "activate"), 1);
      EXPECT_TRUE(other->log.empty());
    }
  }
}

// Hints wait on the big gate: spoken while it is shut (index 2 not counted, so it comes
// again), skipped unspoken once it has moved.
TEST_F(EarthWoodWaterZone, HintsRepeatIndexTwoUntilTheBigGateMoves) {
  auto* zone = MakeZone<EarthWoodandWaterRegionMain>();
  auto* gate = Make<GateBigMain>("gatebig");
  struct Case {
    int32_t gateState;
    bool locked;
    int32_t index;
    bool spoken;
    bool counted;
  };
  const Case cases[] = {
      {BasicDoorMain::kStateClosed, false, 0, true, true},  {BasicDoorMain::kStateClosed, false, 1, true, true},
      {BasicDoorMain::kStateClosed, false, 2, true, false}, {BasicDoorMain::kStateClosed, false, 3, true, true},
      {BasicDoorMain::kStateOpening, false, 2, false, true}, {BasicDoorMain::kStateOpen, false, 2, false, true},
      {BasicDoorMain::kStateClosed, true, 2, false, true},  {BasicDoorMain::kStateOpen, false, 0, false, true},
  };
  for (const Case& c : cases) {
    gate->state = c.gateState;
    gate->locked = c.locked;
    voice.lines.clear();
    // Asked by hand, as the hint timer asks: tests the gate's say alone.
    const bool counted = zone->ShowProgressHint(c.index, {"taddo_hint_x", 1});
    EXPECT_EQ(counted, c.counted) << c.gateState << " " << c.index;
    EXPECT_EQ(voice.lines, c.spoken ? std::vector<std::string>{"taddo_hint_x"} : std::vector<std::string>{})
        << c.gateState << " " << c.index;
  }
}

TEST_F(EarthWoodWaterZone, TheGateSwitchOpensTheGateAndRemovesItsPad) {
  auto* gate = Make<GateBigMain>("gatebig");
  auto* pad = Make<RecordingTarget>("activator_switchGateBig");
  auto* lever = Make<Switch_GateBigMain>("switchGateBig");
  lever->target = "gatebig";
  // The pad's link, the hero's arrival and his use are sent by hand: tests the gate and
  // its switch alone.
  lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
  // Arriving at the shut gate the hero remarks on it, not at the open one.
  gate->HandleMessage(nullptr, GateBigMain::kMessageHeroArrived, 0);
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_b_eww_01"});
  lever->Activate();
  ASSERT_TRUE(RunUntil([&] { return lever->state == SwitchMain::kStateDown; }, 2.0f, {lever, gate}));
  EXPECT_EQ(pad->log, std::vector<std::string>{"switchGateBig 20"});
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(CurrentCamera(), "camera_gatebig");
  ASSERT_TRUE(RunUntil([&] { return gate->state == BasicDoorMain::kStateOpen; }, 2.0f, {lever, gate}));
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // It never swings back.
  Run(5.0f, {lever, gate});
  EXPECT_EQ(lever->state, SwitchMain::kStateDown);
  voice.lines.clear();
  gate->HandleMessage(nullptr, GateBigMain::kMessageHeroArrived, 0);  // by hand, as above
  EXPECT_TRUE(voice.lines.empty());
}

TEST_F(EarthWoodWaterZone, TheElevatorRunsForGoodAndComesBackRunningWithoutItsCamera) {
  auto* elevator = Make<ElevatorEWWMain>("elevatorEWW");
  auto* node = static_cast<Critter*>(elevator->GetNode());
  ASSERT_TRUE(node->GetAnimation());
  EXPECT_FALSE(node->GetAnimation()->IsLooping());
  EXPECT_FLOAT_EQ(node->GetAnimationSpeed(), 0.0f);

  elevator->Activate();  // used by hand: tests the elevator alone
  EXPECT_EQ(elevator->state, ElevatorEWWMain::kStateRunning);
  EXPECT_TRUE(elevator->on);
  EXPECT_TRUE(node->GetAnimation()->IsLooping());
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "camera_elevatoreww");
  Run(2.9f, {elevator});
  EXPECT_EQ(CurrentCamera(), "camera_elevatoreww");
  Run(0.2f, {elevator});
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // A second use, by hand, does nothing.
  elevator->Activate();
  EXPECT_EQ(CurrentCamera(), "taddocam");

  const std::string saved = elevator->SaveVariables();
  EXPECT_NE(saved.find("on = 1"), std::string::npos) << saved;
  const std::unique_ptr<TextData> section = TextData::CreateFromText("[e] {" + saved + "}", "zone.tdf");
  ASSERT_NE(section, nullptr);
  auto* again = Make<ElevatorEWWMain>("elevatorEWW2");
  // Loaded and started by hand: tests the elevator's saved lines alone.
  again->LoadVariables(*section->GetChildren().front());
  again->HandleMessage(nullptr, ElevatorEWWMain::kMessageZoneStart, 0);
  EXPECT_EQ(again->state, ElevatorEWWMain::kStateRunning);
  EXPECT_TRUE(static_cast<Critter*>(again->GetNode())->GetAnimation()->IsLooping());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(hero->controlEnabled);
  // Without "on" it stands.
  auto* still = Make<ElevatorEWWMain>("elevatorEWW3");
  still->HandleMessage(nullptr, ElevatorEWWMain::kMessageZoneStart, 0);  // started by hand, as above
  EXPECT_EQ(still->state, ElevatorEWWMain::kStateStill);
}

TEST_F(EarthWoodWaterZone, TheSausageDoorOpensAfterTheSecondGatorDiesWithTheHeroHeldAndHidden) {
  auto* door = Make<DoorSausageMain>("doorSausage");
  auto* gatorA = Make<SausageGatorMain>("bubbagatorA");
  auto* gatorB = Make<SausageGatorMain>("bubbagatorB");
  // The zone's start, the gators' deaths and their word to the door are sent by hand:
  // tests the door's count alone.
  for (SausageGatorMain* gator : {gatorA, gatorB}) gator->HandleMessage(nullptr, BubbaGatorMain::kMessageLevelLoaded, 0);
  EXPECT_EQ(door->guards, 2);

  door->HandleMessage(gatorA, DoorSausageMain::kMessageGuardDied, 0);
  EXPECT_EQ(door->guards, 1);
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  EXPECT_FALSE(HeroHidden());

  gatorB->HandleMessage(nullptr, MonsterMain::kMessageDeath, 0);
  EXPECT_EQ(door->guards, 0);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(CurrentCamera(), "camera_sausage_door");
  EXPECT_TRUE(HeroHidden());
  EXPECT_TRUE(HeroHeld());

  ASSERT_TRUE(RunUntil([&] { return door->state == BasicDoorMain::kStateOpen; }, 2.0f, {door}));
  EXPECT_FALSE(HeroHidden());
  EXPECT_FALSE(HeroHeld());
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // A death once it is open, sent by hand, changes only the count.
  door->HandleMessage(nullptr, DoorSausageMain::kMessageGuardDied, 0);
  EXPECT_EQ(door->guards, -1);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  EXPECT_FALSE(HeroHidden());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // The count is not saved.
  EXPECT_EQ(door->SaveVariables().find("guards"), std::string::npos);
}

}  // namespace
