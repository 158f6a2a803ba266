// The scare-house area and its ride car: the routes the switches choose and how each ride
// ends, the events of the path clips, the switches and doors, the rider at his seat and
// the car's measured speed, and what the area does when it is entered.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScareHouseRideTestSupport.h"
#include "levels/carnival/scarehouse/SewingBulletMain.h"
#include "objects/HitInfo.h"
#include "objects/Locator.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "scene/NodeTypeRegistry.h"

namespace {

using scarehouse_ride_test::MessageLog;
using scarehouse_ride_test::ScareHouseAreaFixture;

using ScareHouseCar = ScareHouseAreaFixture;

class ScareHouseCarEffectLog final : public TorvaParticleManager::CreateListener {
 public:
  void OnEffectCreated(FireFlyNode* node) override { made.push_back(node); }
  std::vector<FireFlyNode*> made;
};

// The car's end-of-path messages to the ride, as "<number>".
std::vector<std::string> ScareHouseRideEnds(const std::vector<std::string>& toRide) {
  std::vector<std::string> out;
  for (const std::string& line : toRide) {
    for (const char* n : {"27", "28", "31"}) {
      if (line == std::string("carride ") + n) out.push_back(n);
    }
  }
  return out;
}

TEST_F(ScareHouseCar, EveryClassTheAreaNamesIsRegistered) {
  ScriptManager& scripts = ScriptManager::Instance();
  for (const char* name : {"ScareHouseRegionMain", "CarRideMain", "TargetSwitchMain", "DoorAMain", "DoorBMain",
                           "DoorCMain", "DoorDMain", "DoorEMain", "TaddoCarRide"}) {
    EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
  }
}

TEST_F(ScareHouseCar, TheSwitchesChooseTheRouteAndTheRideHearsHowItEnded) {
  struct Case {
    const char* name;
    int32_t aOn;  // the path on which switch A is struck, 0 never
    int32_t bOn;  // likewise switch B
    bool solved;
    std::vector<int32_t> states;
    std::vector<std::string> ends;
  };
  const Case cases[] = {
      {"no switch", 0, 0, false, {1, 2, 0}, {"27"}},
      {"B on the first path ends the short way with success", 0, 1, false, {1, 2, 0}, {"28"}},
      {"B on the short path", 0, 2, false, {1, 2, 0}, {"28"}},
      {"A late changes nothing", 2, 0, false, {1, 2, 0}, {"27"}},
      {"A alone fails on the long path", 1, 0, false, {1, 3, 4, 0}, {"27"}},
      {"A, then B on the first path", 1, 1, false, {1, 3, 5, 0}, {"31", "28"}},
      {"A, then B on the long path", 1, 3, false, {1, 3, 5, 0}, {"31", "28"}},
      {"a solved house ends in success", 0, 0, true, {1, 2, 0}, {"28"}},
      {"a solved house is not solved again", 1, 3, true, {1, 3, 5, 0}, {"28"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeZone();
    level->solvedSH = c.solved;
    ASSERT_NE(EnterArea(), nullptr);
    std::vector<int32_t> states = {car->state};
    bool struckA = false;
    bool struckB = false;
    for (int frame = 0; frame < 1000 && !(states.size() > 1 && car->state == CarRideMain::kStateParked); ++frame) {
      if (!struckA && c.aOn == car->state) {
        Strike(switchA);
        struckA = true;
      }
      if (!struckB && c.bOn == car->state) {
        Strike(switchB);
        struckB = true;
      }
      RideFrame();
      if (states.back() != car->state) states.push_back(car->state);
    }
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(ScareHouseRideEnds(To("taddocarride")), c.ends);
  }
}

TEST_F(ScareHouseCar, ASwitchCountsOnceUntilItsClipHasEnded) {
  MakeZone();
  switchA->HandleMessage(nullptr, TargetSwitchMain::kMessageCar, car->GetNode());  // sent by hand: the switch learns the car alone
  Strike(switchA);
  Strike(switchA);
  EXPECT_EQ(To("carride"), std::vector<std::string>{"scareSwitchA 21"});
  EXPECT_EQ(switchA->state, TargetSwitchMain::kStateHit);
  Run(scarehouse_ride_test::kClipSeconds + 0.1f, {switchA});
  EXPECT_EQ(switchA->state, TargetSwitchMain::kStateReady);
  Strike(switchA);
  EXPECT_EQ(To("carride").size(), 2u);
  // Any switch not named A is B, whatever the case of its name.
  switchB->HandleMessage(nullptr, TargetSwitchMain::kMessageCar, car->GetNode());  // sent by hand: the switch learns the car alone
  Strike(switchB);
  EXPECT_EQ(To("carride").back(), "scareSwitchB 22");
}

TEST_F(ScareHouseCar, PathEventsOpenDoorsStartTheGeneratorAndWakeLocators) {
  MakeZone();
  auto* generator = Make<MessageLog>("generator");
  ReadLocatorsText("[Locators]{ [spawnBats]{ Location = 1 0 0; } }");
  auto* spawnerNode = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  spawnerNode->SetName("spawnBats");
  Scene().AddNode(spawnerNode, 0);
  auto* spawner = new MessageLog(spawnerNode);
  spawnerNode->AttachScript(spawner);
  locators->FindLocator("spawnBats")->script = ScriptRef(spawner);

  struct Case {
    const char* event;
    float value;
    int32_t door;  // the door that opens, -1 none
    std::vector<std::string> toHero;
    std::vector<std::string> toGenerator;
    std::vector<std::string> toSpawner;
  };
  const Case cases[] = {
      {"trigger_doora", 1.0f, 0, {"carride 32"}, {}, {}},
      {"trigger_doorc", 1.0f, 2, {}, {}, {}},
      {"trigger_doore", 1.0f, 4, {"carride 33"}, {}, {}},
      {"trigger_doorE", 1.0f, -1, {}, {}, {}},
      {"trigger_doorf", 1.0f, -1, {}, {}, {}},
      {"trigger_door", 1.0f, -1, {}, {}, {}},
      {"trigger_doora", 0.0f, -1, {}, {}, {}},
      {"trigger_generator", 1.0f, -1, {}, {"carride 20"}, {}},
      {"spawnBats", 1.0f, -1, {}, {}, {"carride 24"}},
      {"nowhere", 1.0f, -1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.value));
    for (TorvaScript* door : doors) static_cast<ScareHouseDoor*>(door)->SetState(BasicDoorMain::kStateClosed);
    heroBase->log.clear();
    generator->log.clear();
    spawner->log.clear();
    car->OnAnimationEvent(c.event, c.value, 0.0f, 0);  // sent by hand: one path event alone
    for (int d = 0; d < 5; ++d) {
      const int32_t expected = d == c.door ? BasicDoorMain::kStateOpening : BasicDoorMain::kStateClosed;
      EXPECT_EQ(static_cast<ScareHouseDoor*>(doors[d])->state, expected) << "door " << d;
    }
    EXPECT_EQ(heroBase->log, c.toHero);
    EXPECT_EQ(generator->log, c.toGenerator);
    EXPECT_EQ(spawner->log, c.toSpawner);
  }
}

TEST_F(ScareHouseCar, AnOpenedDoorClosesFiveSecondsLaterAndTheZoneLoadClosesIt) {
  MakeZone();
  auto* door = static_cast<ScareHouseDoor*>(doors[1]);
  door->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);  // sent by hand: the car opening the door alone
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpening);
  Run(3.0f, {door});
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  // Told again while open, it posts no second close: this one closes it at 5 s.
  door->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);  // sent by hand: the car opening the door alone
  Run(1.9f, {door});
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  Run(0.2f, {door});
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosing);
  Run(0.9f, {door});
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  // Opened anew at 6 s: open until 11 s, not closed at 8 s by the ignored request.
  door->HandleMessage(nullptr, BasicDoorMain::kMessageOpen, 0);  // sent by hand: the car opening the door alone
  Run(3.0f, {door});
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  Run(3.0f, {door});
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  door->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);  // sent by hand: a saved open door alone
  door->HandleMessage(nullptr, BasicDoorMain::kMessageUse, 0);  // sent by hand: the zone-loaded broadcast alone
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
}

TEST_F(ScareHouseCar, ANeedleStrikingADoorLeavesItsMissEffectThere) {
  MakeZone();
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  ASSERT_NE(particles, nullptr);
  ScareHouseCarEffectLog effects;
  particles->AddCreateListener(&effects);
  auto* needle = new Critter();
  needle->SetTypeName("bullet");
  // placed by hand: this tests the door's miss effect alone
  needle->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
  Scene().AddNode(needle, 0);
  auto* monster = new Critter();
  monster->SetTypeName("scarehouse");
  Scene().AddNode(monster, 0);
  doors[2]->OnCollidedBy(0, monster, nullptr);  // sent by hand: a monster brushing the door alone
  doors[2]->OnCollidedBy(0, nullptr, nullptr);  // sent by hand: a contact with no object alone
  EXPECT_TRUE(effects.made.empty());
  doors[2]->OnCollidedBy(0, needle, nullptr);  // sent by hand: a needle striking the door alone
  ASSERT_EQ(effects.made.size(), 1u);
  const Vector3 at = effects.made[0]->GetWorldPosition();
  EXPECT_NEAR(at.x, 1.0f, 1e-4f);
  EXPECT_NEAR(at.y, 2.0f, 1e-4f);
  EXPECT_NEAR(at.z, 3.0f, 1e-4f);
  particles->RemoveCreateListener(&effects);
}

TEST_F(ScareHouseCar, TheRiderSitsAtTheBoneAndTheSpeedSkipsStillFrames) {
  MakeZone(BoneModel({{"locator_taddo", Vector3(0.0f, 1.0f, 2.0f)}}));
  car->HandleMessage(nullptr, scarehouse::kCarStart, static_cast<TorvaSceneNode*>(hero));  // sent by hand: the ride's start alone
  RideFrame();
  EXPECT_EQ(car->speed, 0.0f);
  car->GetNode()->SetWorldPosition(Vector3(3.0f, 0.0f, 0.0f));  // placed by hand: the path clip's motion alone
  RideFrame(0.5f);
  ASSERT_EQ(car->state, CarRideMain::kStateFirstPath);
  EXPECT_NEAR(hero->GetWorldPosition().x, 3.0f, 1e-4f);
  EXPECT_NEAR(hero->GetWorldPosition().y, 1.0f, 1e-4f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 2.0f, 1e-4f);
  EXPECT_NEAR(car->speed, 6.0f, 1e-3f);
  // A frame in which the clock stands still measures nothing and moves no one.
  car->GetNode()->SetWorldPosition(Vector3(9.0f, 0.0f, 0.0f));  // placed by hand: the path clip's motion alone
  RideFrame(0.0f);
  EXPECT_NEAR(car->speed, 6.0f, 1e-3f);
  EXPECT_NEAR(hero->GetWorldPosition().x, 3.0f, 1e-4f);
}

TEST_F(ScareHouseCar, ACarWithoutTheRidersBoneLeavesHimWhereHeIs) {
  MakeZone(BoneModel({{"locator_camera", Vector3(0.0f, 2.0f, 0.0f)}}));
  EXPECT_EQ(car->riderBone, -1);
  hero->SetWorldPosition(Vector3(5.0f, 0.0f, 5.0f));  // placed by hand: where he stood before the ride
  car->HandleMessage(nullptr, scarehouse::kCarStart, static_cast<TorvaSceneNode*>(hero));  // sent by hand: the ride's start alone
  RideFor(0.2f);
  EXPECT_NEAR(hero->GetWorldPosition().x, 5.0f, 1e-4f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 5.0f, 1e-4f);
  EXPECT_EQ(car->state, CarRideMain::kStateFirstPath);
}

TEST_F(ScareHouseCar, AMonstersBumpReachesTheRiderAsAHitAndAHaltFreezesTheCar) {
  MakeZone();
  car->HandleMessage(nullptr, scarehouse::kCarStart, static_cast<TorvaSceneNode*>(hero));  // sent by hand: the ride's start alone
  struct HitLog final : MessageLog {
    using MessageLog::MessageLog;
    void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
      if (number == 0 && argument.PointsTo<HitInfo>()) hits.push_back(argument.As<HitInfo>()->source + "/" +
                                                                       argument.As<HitInfo>()->attackKind);
      MessageLog::HandleMessage(sender, number, argument);
    }
    std::vector<std::string> hits;
  };
  auto* top = new HitLog(hero);
  hero->AttachScript(top);
  car->HandleMessage(nullptr, scarehouse::kCarBump, 0);  // sent by hand: a monster reaching the car alone
  EXPECT_EQ(top->hits, std::vector<std::string>{"scarehouse/bump"});
  car->HandleMessage(nullptr, scarehouse::kCarHalt, 0);  // sent by hand: the hero's death alone
  EXPECT_EQ(car->state, CarRideMain::kStateHalted);
  EXPECT_EQ(dynamic_cast<GatorNode*>(car->GetNode())->GetAnimationSpeed(), 0.0f);
  RideFor(2.0f);
  EXPECT_EQ(car->state, CarRideMain::kStateHalted);
}

TEST_F(ScareHouseCar, EnteringTheAreaSeatsTheHeroAndShowsTheInstructionsOnceAVisit) {
  MakeZone();
  hero->SetWorldPosition(Vector3(7.0f, 0.0f, -2.0f));  // placed by hand: his arrival point
  TaddoCarRide* ride = EnterArea();
  ASSERT_NE(ride, nullptr);
  EXPECT_EQ(hero->homePosition.x, 7.0f);
  EXPECT_EQ(hero->homePosition.z, -2.0f);
  EXPECT_TRUE(hero->holdFlag);
  EXPECT_FALSE(hero->TestFlags(CollidableNode::kFlagCollidable));
  // Both switches know the car: a strike reaches it.
  Strike(switchB);
  EXPECT_TRUE(car->switchBHit);
  // The hat hangs under the hero, hidden until the ride shows it.
  Critter* hat = manager.FindCritter("needlehat");
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(hat->GetParent(), hero);
  EXPECT_FALSE(hat->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(ui.lines, std::vector<std::string>{"shinstructions"});
  EXPECT_EQ(scarehouse::GetRideShared().voiceLines.size(), 5u);
  // A restart, and a second entering call, show nothing more.
  ride->HandleMessage(nullptr, scarehouse::kRideRestart, 0);  // sent by hand: the pause page's restart alone
  region->OnEnter(hero);  // entered by hand: the instructions once a visit alone
  EXPECT_EQ(ui.lines.size(), 1u);
  EXPECT_EQ(hero->GetScript(), ride);
}

TEST_F(ScareHouseCar, ASecondActivationLeavesTheRunningRideAlone) {
  MakeZone(BoneModel({{"locator_taddo", Vector3(0.0f, 0.1f, 0.0f)}}));
  TaddoCarRide* ride = EnterArea();
  ASSERT_NE(ride, nullptr);
  RideFor(1.0f);
  const size_t scripts = hero->GetScriptStack().size();
  const Vector3 seat = hero->GetWorldPosition();
  car->Activate();  // sent by hand: a second start while the ride runs
  RideFrame();
  EXPECT_EQ(hero->GetScriptStack().size(), scripts);
  EXPECT_EQ(hero->GetScript(), ride);
  EXPECT_EQ(car->state, CarRideMain::kStateFirstPath);
  // The car heard its rider once and goes on from where it was, not from its path's start.
  const std::vector<std::string> toCar = To("carride");
  const auto starts =
      std::count_if(toCar.begin(), toCar.end(), [](const std::string& line) { return line.ends_with(" 20"); });
  EXPECT_EQ(starts, 1);
  EXPECT_GE(hero->GetWorldPosition().z, seat.z);
}

TEST_F(ScareHouseCar, OnlyANeedleStrikesATarget) {
  auto* target = new TargetSwitch();
  target->SetName("scareSwitchA");
  Scene().AddNode(target, 0);
  auto* needle = new Critter();
  needle->SetTypeName(SewingBulletMain::kBulletType);
  Scene().AddNode(needle, 0);
  auto* prop = new Critter();
  prop->SetTypeName("carride");
  prop->kind = kCritterVehicle;
  Scene().AddNode(prop, 0);
  const Vector3 motion(0.0f, 0.0f, 1.0f);
  EXPECT_TRUE(target->AcceptsContact(needle, motion));
  EXPECT_FALSE(target->AcceptsContact(prop, motion));
  EXPECT_FALSE(target->AcceptsContact(hero, motion));
  EXPECT_FALSE(target->AcceptsContact(nullptr, motion));
  EXPECT_TRUE(NodeTypeRegistry::Instance().IsRegistered("targetSwitch"));
}

}  // namespace
