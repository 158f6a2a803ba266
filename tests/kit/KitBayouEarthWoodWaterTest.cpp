// The earth-wood-and-water zone and Pellard's ship from our data, the real hero on the pad:
// the fan boat bumps a boat switch and passes through its gate in time, which locks the
// gate open and keeps the switch down; the two gators by the sausage door die and the
// door opens with the hero hidden and held, shown again after; a gator's attack costs the
// hero a point or two; the elevator's switch starts it and a continued save finds it
// running without its camera; and the ship's switch opens the window, both staying so
// after a save is continued.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitScripts.h"
#include "render/effects/Decal.h"
#include "render/assets/TextureAsset.h"
#include "levels/bayou/earthwoodwater/BoatGates.h"
#include "levels/bayou/earthwoodwater/EarthWoodWaterZone.h"
#include "levels/bayou/earthwoodwater/PellardsShip.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "objects/CameraManager.h"
#include "objects/HitInfo.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/SceneManager.h"
#include "scene/RootNode.h"
#include "scene/SceneServices.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr std::uint16_t kEwwUseButton = 1u << TaddoMain::kPadAttack;

class KitBayouEarthWoodWater : public ::testing::Test {
 protected:
  void Load(const std::string& zone) {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: this zone alone; the ways in are played in KitBayouMainLine and KitBayouJoins.
    ASSERT_TRUE(kit.LoadLevel("bayou", zone)) << kit.Error();
    // The pad plugged in from the start: a new pad is only found by the next poll for pads.
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    FindHero();
  }

  void FindHero() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    kit.Pad(0, state);
  }

  std::string Camera() { return ToLower(GetCameraManager()->GetCurrentName()); }

  bool Hidden() const { return hero->TestFlags(TorvaSceneNode::kFlagHidden); }

  // Onto the pad that serves `target`, then one press of the use button.
  void UsePad(const std::string& pad, const std::string& target) {
    Critter* padNode = kit.FindCritter(pad);
    ASSERT_NE(padNode, nullptr) << pad;
    // (A first frame after the load screen takes the pad's state as new: he stands a while.)
    ASSERT_TRUE(kit.Step(30));
    hero->SetWorldPosition(padNode->GetWorldPosition());
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == target; }, 120))
        << "the pad lights for " << target << ": " << hero->fields.activatorTarget;
    Press(kEwwUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
  }

  // The boat placed on the water facing +z, still.
  void PlaceBoat(FanBoat* boat, FanBoatMain* main, const Vector3& at) {
    boat->SetWorldPosition(at);
    boat->SetRotation(Quaternion());
    main->boatHeading = Quaternion();
    boat->velocity = Vector3();
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitBayouEarthWoodWater, TheFanBoatBumpsASwitchAndPassingItsGateInTimeLocksIt) {
  Load("earthwoodandwater");
  if (HasFatalFailure()) return;
  auto* boat = dynamic_cast<FanBoat*>(kit.FindCritter("fanboat"));
  ASSERT_NE(boat, nullptr);
  auto* main = dynamic_cast<FanBoatMain*>(boat->GetScriptStack().front());
  ASSERT_NE(main, nullptr);
  auto* gate = FirstScriptOf<GateSmallMain>(kit, "boatgateA");
  auto* lever = FirstScriptOf<SwitchBoatMain>(kit, "switchboatA");
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(lever, nullptr);
  ASSERT_NE(FirstScriptOf<Activator_DockAMain>(kit, "dockA"), nullptr);
  ASSERT_NE(FirstScriptOf<Activator_DockBMain>(kit, "dockB"), nullptr);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);
  EXPECT_TRUE(gate->openClip && gate->closeClip) << "named from the gate's letter";
  EXPECT_FLOAT_EQ(lever->resetTime, 5.0f) << "the gate's tuning, read at the zone's start";

  // Aboard from dock A's pad.
  UsePad("dockA", "fanboat");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntil([&] { return main->state == FanBoatMain::kStateIdle; }, 300)) << "state " << main->state;
  ASSERT_EQ(hero->fields.vehicle, "fanboat");

  // Straight at the switch's post south of the wall: the bump pulls it and the gate sinks.
  PlaceBoat(boat, main, Vector3(lever->GetNode()->GetWorldPosition().x, -0.05f, 7.9f));
  Press(0, 160);
  ASSERT_TRUE(kit.StepUntil([&] { return lever->state != SwitchMain::kStateUp; }, 240)) << boat->GetWorldPosition().z;
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return lever->state == SwitchMain::kStateDown; }, 120));
  EXPECT_EQ(Camera(), "camera_boatgatea") << "the gate's first opening is shown";
  EXPECT_FLOAT_EQ(lever->resetTime, 7.0f);
  ASSERT_TRUE(kit.StepUntil([&] { return gate->state == BasicDoorMain::kStateOpen; }, 240)) << gate->state;
  ASSERT_TRUE(kit.StepUntil([&] { return Camera() == "taddocam"; }, 240));

  // Through the gap while the gate is down, and out of the region north of it.
  PlaceBoat(boat, main, Vector3(gate->GetNode()->GetWorldPosition().x, -0.05f, 8.2f));
  Press(0, 200);
  ASSERT_TRUE(kit.StepUntil([&] { return boat->GetWorldPosition().z > 10.3f; }, 300)) << boat->GetWorldPosition().z;
  Press(0);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(gate->locked);

  // The switch's return finds the gate locked: the switch stays down, the gate open.
  ASSERT_TRUE(kit.StepUntil([&] { return lever->state == SwitchMain::kStateReturning; }, 600));
  EXPECT_TRUE(lever->pulled);
  ASSERT_TRUE(kit.Step(120));
  EXPECT_EQ(lever->state, SwitchMain::kStateReturning);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateOpen);
  EXPECT_NE(Camera(), "camera_boatgatea") << "no closing to show";
}

TEST_F(KitBayouEarthWoodWater, TheSausageDoorOpensWhenBothGatorsAreDeadWithTheHeroHiddenMeanwhile) {
  Load("earthwoodandwater");
  if (HasFatalFailure()) return;
  auto* door = FirstScriptOf<DoorSausageMain>(kit, "doorSausage");
  ASSERT_NE(door, nullptr);
  ASSERT_NE(FirstScriptOf<SausageGatorMain>(kit, "sausageGator1"), nullptr);
  ASSERT_NE(FirstScriptOf<SausageGatorMain>(kit, "sausageGator2"), nullptr);
  EXPECT_EQ(door->guards, 2) << "both reported in at the zone's start";
  TorvaScript* heroScript = hero->GetScriptStack().front();

  // A head slam each, as his own attack reports it: each plays out its death.
  const HitInfo slam{"taddo", "headslam", 1.0f, 0};
  const char* const names[] = {"sausageGator1", "sausageGator2"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    auto* gator = FirstScriptOf<SausageGatorMain>(kit, names[i]);
    ASSERT_NE(gator, nullptr);
    gator->HandleMessage(heroScript, MonsterMain::kMessageHit, &slam);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter(names[i]) == nullptr; }, 600));
    if (i == 0) {
      EXPECT_EQ(door->guards, 1);
      EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
      EXPECT_FALSE(Hidden());
    }
  }
  EXPECT_EQ(door->guards, 0);
  ASSERT_EQ(door->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(Camera(), "camera_sausage_door");
  EXPECT_TRUE(Hidden());
  EXPECT_GT(hero->GetScriptStack().size(), 1u) << "held under a plain script";
  bool shownDuring = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        shownDuring = shownDuring || (door->state == BasicDoorMain::kStateOpening && !Hidden());
        return door->state == BasicDoorMain::kStateOpen;
      },
      600));
  EXPECT_FALSE(shownDuring);
  EXPECT_FALSE(Hidden());
  EXPECT_EQ(Camera(), "taddocam");
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScriptStack().size() == 1 && hero->controlEnabled; }, 120));
}

// Loads the zone itself: tests the guards' blows alone. He walks up to the sausage door's
// gators and stands there: a tail, bite or belly flop costs him a point or two, never his
// whole health at once.
TEST_F(KitBayouEarthWoodWater, AGuardsBlowCostsHimAPointOrTwoNotHisLife) {
  Load("earthwoodandwater");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 600));
  const int full = hero->health;
  ASSERT_GT(full, 2);
  ASSERT_TRUE(kit_autopilot::Walk(kit, {{10.4f, 0.0f, 2.0f}}, [&] { return hero->health < full; }, 60 * 30))
      << "no gator struck him";
  EXPECT_GE(hero->health, full - 2);
  EXPECT_GT(hero->health, 0);
}

// Each of the sausage door's gators' attacks costs the hero one or two points, not his
// life.
TEST_F(KitBayouEarthWoodWater, AGatorsAttackCostsTheHeroAPointOrTwo) {
  Load("earthwoodandwater");
  if (HasFatalFailure()) return;
  auto* gator = FirstScriptOf<SausageGatorMain>(kit, "sausageGator1");
  ASSERT_NE(gator, nullptr);
  const int lives = hero->fields.lives;
  const struct {
    const char* kind;
    int cost;
  } attacks[] = {{"tail", 1}, {"belly", 2}, {"bite", 1}};
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack.kind);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->invincibilityTime <= 0.0f && hero->controlEnabled; }, 600));
    const int before = hero->health;
    // The blow sent by hand as the gator's attack sends it: what it costs alone is tested.
    CoreServices::GetHero().ReceiveHit(gator, HitInfo{"bubbaGator", attack.kind});
    EXPECT_EQ(hero->health, before - attack.cost);
  }
  EXPECT_EQ(hero->fields.lives, lives);
}

TEST_F(KitBayouEarthWoodWater, WalkingAndRunningOnTheMuddyBankLeaveFootprintsUnderHisFeet) {
  Load("earthwoodandwater");
  if (HasFatalFailure()) return;
  auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
  ASSERT_NE(main, nullptr);
  const auto prints = [] {
    std::vector<Decal*> found;
    for (TorvaSceneNode* child : SceneServices::GetSceneManager()->GetRoot()->GetChildren()) {
      if (auto* decal = dynamic_cast<Decal*>(child)) found.push_back(decal);
    }
    return found;
  };
  ASSERT_TRUE(prints().empty()) << "none before a step";
  // West along the bank, away from the gators by the sausage door: a light push walks, a
  // full one runs.
  struct Pace {
    const char* name;
    float push;
    int32_t state;
    Vector3 toward;
    int frames;
  };
  const Pace paces[] = {{"walk", 0.5f, TaddoMain::kWalk, Vector3(4.5f, 0.0f, 1.4f), 180},
                        {"run", 1.0f, TaddoMain::kRun, Vector3(2.5f, 0.0f, 1.0f), 120}};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    const std::size_t before = prints().size();
    for (int frame = 0; frame < pace.frames; ++frame) {
      const Vector3 d = pace.toward - hero->GetWorldPosition();
      kit.Pad(0, kit_autopilot::StickToward(kit, d.x, d.z, pace.push * kit_autopilot::kFullStick));
      ASSERT_TRUE(kit.Step());
    }
    EXPECT_EQ(main->state, pace.state);
    EXPECT_GE(prints().size(), before + 2) << "a print for each foot set down";
  }
  kit.Pad(0, platform::GamePadState{});
  for (Decal* print : prints()) {
    ASSERT_TRUE(print->GetTexture());
    EXPECT_NE(print->GetTexture()->name.find("footprint_mud"), std::string::npos) << print->GetTexture()->name;
    EXPECT_NEAR(print->GetWorldPosition().y, 0.005f, 0.002f) << "on the bank";
    EXPECT_LT(print->GetWorldPosition().x, 6.1f) << "along his way west";
  }
}

TEST_F(KitBayouEarthWoodWater, TheElevatorRunsAndAContinuedSaveFindsItRunningWithoutItsCamera) {
  Load("earthwoodandwater");
  if (HasFatalFailure()) return;
  auto* elevator = FirstScriptOf<ElevatorEWWMain>(kit, "elevatorEWW");
  auto* lever = FirstScriptOf<Switch_ElevatorEWWMain>(kit, "switch_ElevatorEWW");
  ASSERT_NE(elevator, nullptr);
  ASSERT_NE(lever, nullptr);
  EXPECT_EQ(elevator->state, ElevatorEWWMain::kStateStill);

  UsePad("activator_switch_ElevatorEWW", "switch_ElevatorEWW");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntil([&] { return elevator->state == ElevatorEWWMain::kStateRunning; }, 240));
  EXPECT_TRUE(elevator->on);
  EXPECT_EQ(Camera(), "camera_elevatoreww");
  EXPECT_FALSE(hero->controlEnabled);
  const double started = kit.Seconds();
  ASSERT_TRUE(kit.StepUntil([&] { return Camera() == "taddocam"; }, 400));
  EXPECT_NEAR(kit.Seconds() - started, 3.0, 0.1);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60));
  EXPECT_TRUE(lever->pulled);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("activator_switch_ElevatorEWW") == nullptr; }, 600))
      << "the one-pull switch's pad fades away";

  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  FindHero();
  auto* again = FirstScriptOf<ElevatorEWWMain>(kit, "elevatorEWW");
  ASSERT_NE(again, nullptr);
  bool cameraShown = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        cameraShown = cameraShown || Camera() == "camera_elevatoreww";
        return kit.Seconds() > 0.0 && hero->controlEnabled;
      },
      600));
  EXPECT_EQ(again->state, ElevatorEWWMain::kStateRunning);
  EXPECT_TRUE(again->on);
  auto* node = static_cast<Critter*>(again->GetNode());
  ASSERT_TRUE(node->GetAnimation());
  EXPECT_TRUE(node->GetAnimation()->IsLooping());
  EXPECT_FALSE(cameraShown);
  auto* leverAgain = FirstScriptOf<Switch_ElevatorEWWMain>(kit, "switch_ElevatorEWW");
  ASSERT_NE(leverAgain, nullptr);
  EXPECT_EQ(leverAgain->state, SwitchMain::kStateDown);
}

TEST_F(KitBayouEarthWoodWater, TheShipsSwitchOpensTheWindowAndBothStaySoInAContinuedSave) {
  Load("pellardsship");
  if (HasFatalFailure()) return;
  auto* window = FirstScriptOf<WindowShipMain>(kit, "windowShip");
  auto* lever = FirstScriptOf<Switch_ShipDoorMain>(kit, "switch_ShipDoor");
  ASSERT_NE(window, nullptr);
  ASSERT_NE(lever, nullptr);
  EXPECT_EQ(window->state, BasicDoorMain::kStateClosed);
  EXPECT_TRUE(hero->fields.vehicle.empty()) << "not a chapter replay";

  UsePad("activator_switch_ShipDoor", "switch_ShipDoor");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntil([&] { return window->state == BasicDoorMain::kStateOpening; }, 240));
  EXPECT_EQ(Camera(), "camera_shipdoor");
  ASSERT_TRUE(kit.StepUntil([&] { return window->state == BasicDoorMain::kStateOpen; }, 240));
  ASSERT_TRUE(kit.StepUntil([&] { return Camera() == "taddocam"; }, 60));
  EXPECT_TRUE(lever->pulled);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("activator_switch_ShipDoor") == nullptr; }, 600))
      << "the pad fades away";

  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  FindHero();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  auto* windowAgain = FirstScriptOf<WindowShipMain>(kit, "windowShip");
  auto* leverAgain = FirstScriptOf<Switch_ShipDoorMain>(kit, "switch_ShipDoor");
  ASSERT_NE(windowAgain, nullptr);
  ASSERT_NE(leverAgain, nullptr);
  EXPECT_EQ(windowAgain->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(leverAgain->state, SwitchMain::kStateDown);
  EXPECT_TRUE(leverAgain->pulled);
  EXPECT_FALSE(leverAgain->IsActivatable());
  EXPECT_EQ(kit.FindCritter("activator_switch_ShipDoor"), nullptr);
}

}  // namespace
