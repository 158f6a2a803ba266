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
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/maintunnel/ArmorDilloChutes.h"
#include "levels/sewers/maintunnel/MainTunnel.h"
#include "levels/sewers/maintunnel/VexmoAppearsMainTunnelCutscene.h"
#include "levels/sewers/propellerroom/PropellerRoom.h"
#include "levels/sewers/rocketlab/RocketLab.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "objects/ShimmerRegionMain.h"
#include "render/effects/HeatShimmer.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "shared/AirplaneMain.h"
#include "shared/SwitchMain.h"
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

  // Onto the switch's use pad and a pull by the attack button, until the switch moves.
  void PullSwitch(const std::vector<Vector3>& way, const std::string& name) {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 3000, [&] { return hero->fields.activatorTarget == name; }))
        << Where() << " target " << hero->fields.activatorTarget;
    auto* wallSwitch = ScriptOf<SwitchMain>(name);
    ASSERT_NE(wallSwitch, nullptr) << name;
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != SwitchMain::kStateUp; })) << name;
    ASSERT_TRUE(kit.StepUntil([&] { return wallSwitch->pulled && hero->controlEnabled; }, 900)) << name;
  }

  // The button held until `done` (at most 60 frames), then let go.
  bool Press(int button, const std::function<bool()>& done) {
    kit.Pad(0, platform::GamePadState{});
    if (!kit.Step(1)) return false;
    platform::GamePadState press;
    press.buttons = static_cast<std::uint16_t>(1u << button);
    const bool pressed = kit.StepUntil(
        [&] {
          kit.Pad(0, press);
          return done();
        },
        60);
    kit.Pad(0, platform::GamePadState{});
    return pressed;
  }

  // Into the tunnel and through the first visit's cutscene, skipped by A.
  void IntoTheTunnelPastTheHead() {
    StartTheChapter();
    ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
    kit.CurrentSaveSlot()->MarkCutsceneSeen("VexmoAppearsMainTunnelCutscene");  // by hand: a save that has seen the scene
    WalkIntoTheMainTunnel();
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 3.5f)}, 600,
                                         [&] { return !hero->controlEnabled; }))
        << Where();
    ASSERT_TRUE(kit.Step(30));
    Tap(kTrialsPadA);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60)) << testing::PrintToString(kit.ScriptStack(*hero));
    // Skipped in its first shot, he stands where the scene leaves him, and the press was no jump.
    const Locator* standing = kit.FindLocator("locator_taddostanding");
    ASSERT_NE(standing, nullptr);
    EXPECT_NEAR(hero->GetWorldPosition().x, standing->location.x, 0.05f) << Where();
    EXPECT_NEAR(hero->GetWorldPosition().z, standing->location.z, 0.05f) << Where();
    for (int frame = 0; frame < 20; ++frame) {
      ASSERT_TRUE(kit.Step());
      EXPECT_TRUE(hero->onGround) << frame;
    }
  }

  void ThroughTheWesternBlock();
  void IntoTheRocketLab();

  // Walks up to the carried object and picks it up.
  void PickUp(const std::string& name, const std::vector<Vector3>& way) {
    auto* object = dynamic_cast<CarriedObject*>(kit.FindCritter(name));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(object != nullptr && main != nullptr) << name;
    const Vector3 at = object->GetWorldPosition();
    std::vector<Vector3> points = way;
    points.push_back(Vector3(at.x, 0.0f, at.z - 0.3f));
    points.push_back(at);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, points, 3000, [&] { return main->FindPickupTarget() == object; }))
        << Where();
    ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == object; })) << Where();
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

TEST_F(KitSewersTrials, TheChuteSwitchReleasesAnArmadilloWhoseBlastClearsTheWesternBlock) {
  ThroughTheWesternBlock();
}

void KitSewersTrials::ThroughTheWesternBlock() {
  IntoTheTunnelPastTheHead();
  PullSwitch({Vector3(3.0f, 0.0f, 5.0f), Vector3(0.4f, 0.0f, 5.0f)}, "switch_ArmorDilloChute");
  auto* chute = ScriptOf<ArmorDilloChuteMain>("ChuteA");
  ASSERT_NE(chute, nullptr);
  EXPECT_TRUE(chute->open);
  auto* block = ScriptOf<DoorRockBlockMain>("doorrockblockB");
  ASSERT_NE(block, nullptr);
  // He waits before the block for an armadillo to roll at him.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(2.0f, 0.0f, 7.0f), Vector3(2.0f, 0.0f, 9.3f)}, 2000)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return block->cleared; }, 60 * 20)) << Where();
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 1) << "counted off by the armadillo";
  EXPECT_TRUE(block->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden);
  // Through the doorway it barred, into the west room.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(2.0f, 0.0f, 11.5f)}, 2000)) << Where();
  EXPECT_TRUE(block->cleared);
}

TEST_F(KitSewersTrials, TheVentsSlowThePropellerWhichDropsAndSendsHimToEthel) {
  ThroughTheWesternBlock();
  WalkInto({Vector3(3.0f, 0.0f, 19.0f), Vector3(3.0f, 0.0f, 22.85f)}, "propellerroom");
  auto* propeller = ScriptOf<PropellerMain>("propeller");
  ASSERT_NE(propeller, nullptr);
  EXPECT_EQ(propeller->state, PropellerMain::kTurning);
  {
    TorvaSceneNode* region = kit.FindNode("shimmerA");
    auto* shimmer = region != nullptr ? dynamic_cast<ShimmerRegionMain*>(region->GetScript()) : nullptr;
    ASSERT_TRUE(shimmer != nullptr && shimmer->GetShimmer() != nullptr);
    EXPECT_FALSE(shimmer->GetShimmer()->GetFlags() & TorvaSceneNode::kFlagHidden) << "a running vent shimmers";
  }
  EXPECT_NE(propeller->GetSound(), nullptr) << "its hum";
  struct Vent {
    const char* name;
    Vector3 pad;
    float target;
  };
  const Vent vents[] = {
      {"switch_shimmerC", Vector3(11.6f, 0.0f, 4.0f), 1.5f},
      {"switch_shimmerA", Vector3(0.4f, 0.0f, 4.0f), 1.0f},
      {"switch_shimmerB", Vector3(0.4f, 0.0f, 8.0f), 0.5f},
      {"switch_shimmerD", Vector3(11.6f, 0.0f, 8.0f), 0.0f},
  };
  int32_t slowDowns = 0;
  for (const Vent& vent : vents) {
    SCOPED_TRACE(vent.name);
    const Vector3 before(vent.pad.x < 6.0f ? 2.0f : 10.0f, 0.0f, vent.pad.z);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {before, vent.pad}, 3000,
                                         [&] { return hero->fields.activatorTarget == vent.name; }))
        << Where();
    auto* wallSwitch = ScriptOf<SwitchMain>(vent.name);
    ASSERT_NE(wallSwitch, nullptr);
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != SwitchMain::kStateUp; }));
    ASSERT_TRUE(kit.StepUntil([&] { return propeller->slowing || propeller->state != PropellerMain::kTurning; }, 120));
    EXPECT_FLOAT_EQ(propeller->targetSpeed, vent.target);
    EXPECT_EQ(propeller->slowDowns, ++slowDowns);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 30)) << "the slow-down's camera gives him back";
  }
  EXPECT_EQ(propeller->state, PropellerMain::kStopped);
  // Every vent's shimmer has gone.
  for (const char* name : {"shimmerA", "shimmerB", "shimmerC", "shimmerD"}) {
    TorvaSceneNode* region = kit.FindNode(name);
    auto* shimmer = region != nullptr ? dynamic_cast<ShimmerRegionMain*>(region->GetScript()) : nullptr;
    ASSERT_TRUE(shimmer != nullptr && shimmer->GetShimmer() != nullptr) << name;
    EXPECT_TRUE(shimmer->GetShimmer()->GetFlags() & TorvaSceneNode::kFlagHidden) << name;
  }
  // The drop switch, usable now.
  PullSwitch({Vector3(6.0f, 0.0f, 7.0f), Vector3(6.0f, 0.0f, 9.6f)}, "switch_propeller");
  ASSERT_TRUE(kit.StepUntil([&] { return SewersLevelMain::Ask(SewersLevelMain::kAskPropellerRoom); }, 60 * 10));
  EXPECT_EQ(propeller->state, PropellerMain::kDropped);
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "wrathofjanice"; }, 60 * 10)) << Where();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskPendingDelivery));
}

void KitSewersTrials::IntoTheRocketLab() {
  IntoTheTunnelPastTheHead();
  // The canister set down before the eastern block blows it away.
  PickUp("gascanister", {Vector3(9.0f, 0.0f, 3.5f)});
  auto* canister = ScriptOf<GasCanisterMain>("gascanister");
  auto* block = ScriptOf<DoorRockBlockMain>("doorrockblock");
  ASSERT_TRUE(canister != nullptr && block != nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(10.0f, 0.0f, 9.2f)}, 2000)) << Where();
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == nullptr; })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return block->cleared; }, 60 * 4)) << Where();
  EXPECT_EQ(maintunnel::RockBlocksStanding(), 2) << "a canister's blast leaves the count";
  // Through the doorway, the box gate's switch, and the gate.
  auto* gate = ScriptOf<SwitchBoxGateMain>("SwitchBoxGate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);
  PullSwitch({Vector3(10.0f, 0.0f, 11.5f), Vector3(11.0f, 0.0f, 14.0f), Vector3(11.6f, 0.0f, 14.0f)}, "switch_SwitchBoxGate");
  ASSERT_TRUE(kit.StepUntil([&] { return gate->state == BasicDoorMain::kStateOpen; }, 60 * 5));
  EXPECT_TRUE(gate->locked);
  WalkInto({Vector3(9.0f, 0.0f, 17.0f), Vector3(9.0f, 0.0f, 22.9f)}, "rocketLab");
}

TEST_F(KitSewersTrials, ACanisterBlowsTheEasternBlockTheBoxGateOpensAndTheRocketLabIsCrossedToThePlane) {
  IntoTheRocketLab();
  // Ethel meets him as he walks in; watched to its end, he stands at its end place with control.
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 3.5f)}, 600,
                                       [&] { return !hero->controlEnabled; }))
      << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 30)) << testing::PrintToString(kit.ScriptStack(*hero));
  const Locator* end = kit.FindLocator("locator_RLTaddoEnd");
  ASSERT_NE(end, nullptr);
  EXPECT_NEAR(hero->GetWorldPosition().z, end->location.z, 0.05f) << Where();
  EXPECT_FALSE(hero->frozen);
  EXPECT_FALSE(hero->GetFlags() & TorvaSceneNode::kFlagHidden);
  EXPECT_EQ(kit.FindCritter("professorethel"), nullptr);
  auto* quick = ScriptOf<QuickCanisterMain>("quickcanister");
  ASSERT_NE(quick, nullptr);
  EXPECT_TRUE(quick->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden) << "the lab is unsolved";

  // Into a lit jet: he burns.
  auto* pipes = ScriptOf<FlamePipesMain>("flamePipes1");
  ASSERT_NE(pipes, nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 6.5f)}, 2000)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return pipes->flameMask == 0; }, 60 * 4));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 7.25f)}, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->IsOnFire(); }, 60 * 5)) << Where() << " mask " << pipes->flameMask;
  // Out of the jets' reach until the fire dies.
  kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 5.0f)}, 600);
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->IsOnFire() && hero->controlEnabled; }, 60 * 8)) << Where();

  // The canister carried into a jet bursts.
  auto* canister = ScriptOf<GasCanisterMain>("gascanister");
  ASSERT_NE(canister, nullptr);
  PickUp("gascanister", {Vector3(3.0f, 0.0f, 5.5f)});
  ASSERT_TRUE(kit.StepUntil([&] { return pipes->flameMask == 0; }, 60 * 4));
  const auto burst = [&] { return (canister->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden) != 0; };
  kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 6.5f), Vector3(4.5f, 0.0f, 7.25f)}, 600, burst);
  ASSERT_TRUE(kit.StepUntil([&] { return canister->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden; }, 60 * 5))
      << Where();
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return !(canister->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden); }, 90));
  kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 5.0f)}, 600);
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->IsOnFire() && hero->controlEnabled; }, 60 * 8)) << Where();

  // Again, timed between the jets, then the lift to the gallery and the plane.
  PickUp("gascanister", {Vector3(3.0f, 0.0f, 5.5f)});
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 6.55f)}, 1200)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return (pipes->flameMask & 4) != 0; }, 60 * 6));
  ASSERT_TRUE(kit.StepUntil([&] { return pipes->flameMask == 0; }, 60 * 3));
  auto* lift = ScriptOf<LiftMain>("lift3");
  ASSERT_NE(lift, nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 8.55f)}, 600)) << Where();
  EXPECT_EQ(hero->carriedObject.Get(), canister->GetNode()) << "through the gap unburnt";
  ASSERT_TRUE(kit.StepUntil([&] { return lift->state == BasicDoorMain::kStateOpen; }, 60 * 5)) << Where();
  EXPECT_GT(hero->GetWorldPosition().y, 2.3f) << "carried up";
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 2.5f, 10.0f), Vector3(8.0f, 2.5f, 11.3f)}, 2000,
                                       [&] { return hero->fields.activatorTarget == "airplane_RocketLab"; }))
      << Where() << " target " << hero->fields.activatorTarget;
  ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return kit.Levels()->changeRequested || kit.CurrentZone() == "throttleup"; }))
      << Where();
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskRocketLab));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "throttleup"; }, 600));
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  FindHero();
  const auto aboard = [&] {
    Critter* plane = kit.FindCritter("ThrottleUpAirplane");
    auto* flying = plane != nullptr ? dynamic_cast<AirplaneMain*>(plane->GetScript()) : nullptr;
    return flying != nullptr && flying->state == AirplaneMain::kStateFlying && ToLower(hero->fields.vehicle) == "throttleupairplane";
  };
  ASSERT_TRUE(kit.StepUntil(aboard, 600)) << Where() << " vehicle " << hero->fields.vehicle;

  // The save that level change made continues aboard the plane, with the lab solved.
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "throttleup");
  FindHero();
  ASSERT_TRUE(kit.StepUntil(aboard, 600)) << Where() << " vehicle " << hero->fields.vehicle;
  EXPECT_TRUE(SewersLevelMain::Ask(SewersLevelMain::kAskRocketLab));
}

}  // namespace
