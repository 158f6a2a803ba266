// The bog wallow from our data, a new game in the bayou, the real hero, his camera and the
// HUD, driven by the pad: the zone script wakes the moles; the wall levers open the draw
// bridge and the pipe gate with their shots; the hero boards the shrimp sub, dives and is
// taken home by a dock's prompt; two onions go at one slam and the rest are handed in;
// the sub is clawed, opens the lowered crawdad trap and lures the crawdaddy in, which
// sends the hero to Jimmy. Saved games continue with the levers down, the gates open, the
// sub parked and used, the caught onions gone and the crawdaddy absent.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "core/LevelManager.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitScripts.h"
#include "levels/bayou/DockTextRegionMain.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/CrawdadJimmyMain.h"
#include "levels/bayou/bogwallow/BogWallowGates.h"
#include "levels/bayou/bogwallow/BogWallowSwitches.h"
#include "levels/bayou/bogwallow/CrawdadTrapMain.h"
#include "levels/bayou/bogwallow/CrawdaddyMain.h"
#include "levels/bayou/bogwallow/OnionMain.h"
#include "levels/bayou/bogwallow/TheBogWallowRegionMain.h"
#include "levels/bayou/bogwallow/TrapOnionMain.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CameraManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"
#include "shared/MondoMoleMain.h"

namespace {

constexpr std::uint16_t kUseButton = 1u << TaddoMain::kPadAttack;

class KitBayouBogWallow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // The bog wallow's draws start from a seed of their own, whatever the courtyard's objects
    // drew: the last slam catches its onions on some seeds only.
    kit.Reseed(3);
    // by hand: the bog wallow alone; the way in is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "thebogwallow")) << kit.Error();
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Find();
  }

  void Find() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    bridge = ScriptOf<DrawBridgeMain>(kit, "drawbridge");
    pipe = ScriptOf<GatePipeMain>(kit, "gatepipe");
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(pipe, nullptr);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0, std::int16_t stickY = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    state.thumbLY = stickY;
    kit.Pad(0, state);
  }

  // The sub and its script.
  bool FindSub() {
    Critter* node = kit.FindCritter("shrimpsub");
    sub = node;
    subMain = node != nullptr ? dynamic_cast<ShrimpSubMain*>(node->GetScript()) : nullptr;
    return subMain != nullptr;
  }

  // From dock A's pad into the sub's seat: the use button, then the climb-in.
  void Board() {
    Critter* pad = kit.FindCritter("subDockA");
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(kit.Step(30));
    hero->SetWorldPosition(pad->GetWorldPosition());
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == "shrimpsub"; }, 120))
        << "the pad lights for the sub: " << hero->fields.activatorTarget;
    ASSERT_EQ(subMain->state, ShrimpSubMain::kStateParked);
    Press(kUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
    ASSERT_TRUE(kit.StepUntil([&] { return subMain->state == ShrimpSubMain::kStateDriving; }, 300))
        << "state " << subMain->state;
    EXPECT_EQ(hero->fields.vehicle, "shrimpsub");
    EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  }

  // The trap's count of onions still free; -1 without a trap.
  int32_t FreeOnions() {
    auto* trap = ScriptOf<TrapOnionMain>(kit, "traponion");
    int32_t count = -1;
    if (trap != nullptr) trap->HandleMessage(nullptr, TrapOnionMain::kMessageAskFree, &count);
    return count;
  }

  // The onion set down at the point, its home there, as the regions see it.
  void PlaceOnion(const std::string& name, const Vector3& at) {
    auto* onion = ScriptOf<OnionMain>(kit, name);
    ASSERT_NE(onion, nullptr) << name;
    auto* node = static_cast<Critter*>(onion->GetNode());
    node->SetWorldPosition(at);
    node->velocity = Vector3();
    onion->home = at;
    node->TouchRegions();
  }

  // The bayou's level script of the zone now loaded.
  BayouLevelMain* Level() const {
    LevelManager* levels = kit.Levels();
    return levels != nullptr && levels->currentLevel != nullptr
               ? dynamic_cast<BayouLevelMain*>(levels->currentLevel->levelScript)
               : nullptr;
  }

  // After a hand-in: he stands at the hub in front of Jimmy, on foot.
  void ExpectArrivedAtJimmys() {
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "crawdadjimmys"; }, 900)) << "no change to the hub";
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    auto* arrived = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->fields.targetLocation, "loadInFrontOfJimmy");
    EXPECT_EQ(arrived->fields.vehicle, "");
    EXPECT_NEAR(arrived->GetWorldPosition().x, 4.0f, 0.05f);
    EXPECT_NEAR(arrived->GetWorldPosition().z, 2.5f, 0.05f);
  }

  bool PromptShown() const {
    for (const std::string& line : kit.OnScreenText()) {
      if (line.find("leave the sub") != std::string::npos) return true;
    }
    return false;
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  // Onto the lever's pad, then the use button: he pulls it.
  void Pull(const std::string& lever) {
    Critter* pad = kit.FindCritter("activator_" + lever);
    ASSERT_NE(pad, nullptr);
    hero->SetWorldPosition(pad->GetWorldPosition());
    const std::string target = "switch_" + lever.substr(std::string("switch").size());
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && ToLower(hero->fields.activatorTarget) == ToLower(target); },
                              120))
        << "the pad lights for its lever: " << hero->fields.activatorTarget;
    Press(kUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
  }

  // Dropped from a little above the point: where he comes to rest.
  float LandingHeight(const Vector3& at) {
    hero->SetWorldPosition(at + Vector3(0.0f, 0.3f, 0.0f));
    hero->velocity = Vector3();
    kit.Step(60);
    return hero->GetWorldPosition().y;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  Critter* sub = nullptr;
  ShrimpSubMain* subMain = nullptr;
  DrawBridgeMain* bridge = nullptr;
  GatePipeMain* pipe = nullptr;
};

TEST_F(KitBayouBogWallow, TheZoneScriptWakesTheMolesAndEveryObjectHasItsScript) {
  ASSERT_EQ(kit.CurrentZone(), "thebogwallow");
  RegionTrigger* zoneNode = TorvaEngine::Instance()->GetRegionManager()->FindRegion("thebogwallow");
  ASSERT_NE(zoneNode, nullptr);
  auto* zone = dynamic_cast<TheBogWallowRegionMain*>(zoneNode->GetScript());
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(zone->IsEntered());
  EXPECT_EQ(zone->GetHints().size(), 4u);
  for (const char* name : {"mondomole01", "mondomole02"}) {
    auto* mole = ScriptOf<MondoMoleMain>(kit, name);
    ASSERT_NE(mole, nullptr) << name;
    // Started: waiting under the ground for the hero, its update running.
    EXPECT_TRUE(mole->started) << name;
    EXPECT_GT(mole->GetUpdateCount(), 0) << name;
  }
  const struct {
    const char* lever;
    const char* target;
  } levers[] = {{"switch_Trap", "crawdadtrap"}, {"switch_Gate", "gatepipe"}, {"switch_DrawBridge", "drawbridge"}};
  for (const auto& l : levers) {
    auto* lever = ScriptOf<BasicWallSwitchMain>(kit, l.lever);
    ASSERT_NE(lever, nullptr) << l.lever;
    EXPECT_EQ(lever->target, l.target);
    EXPECT_EQ(lever->state, SwitchMain::kStateUp);
    EXPECT_TRUE(lever->singleUse);
  }
  for (const char* name : {"dockTextA", "dockTextB"}) {
    TorvaSceneNode* region = kit.FindNode(name);
    ASSERT_NE(region, nullptr) << name;
    auto* dock = dynamic_cast<DockTextRegionMain*>(region->GetScript());
    ASSERT_NE(dock, nullptr) << name;
    EXPECT_EQ(dock->target, std::string("subDock") + name[8]);
    EXPECT_EQ(dock->onscreentext, "DOCK_LEAVE_SUB");
  }
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateClosed);
  EXPECT_EQ(pipe->state, BasicDoorMain::kStateClosed);
}

TEST_F(KitBayouBogWallow, LeversOpenTheBridgeAndThePipeWithTheirShotsAndASaveKeepsThemSo) {
  // Closed, the bridge stands upright: dropped over the ditch he falls to its floor.
  const Vector3 overDitch(14.75f, 0.0f, 3.0f);
  EXPECT_LT(LandingHeight(overDitch), -1.0f);
  hero->SetWorldPosition(Vector3(12.0f, 0.0f, 2.0f));
  ASSERT_TRUE(kit.Step(10));

  const struct {
    const char* lever;
    BasicDoorMain* gate;
    const char* camera;
  } cases[] = {{"switchDrawBridge", bridge, "camera_drawbridge"}, {"switchGate", pipe, "camera_gatepipe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lever);
    Pull(c.lever);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kit.StepUntil([&] { return c.gate->state == BasicDoorMain::kStateOpening; }, 120))
        << "the lever did not reach its gate";
    EXPECT_EQ(CameraName(), c.camera);
    EXPECT_FALSE(hero->controlEnabled);
    ASSERT_TRUE(kit.StepUntil([&] { return c.gate->state == BasicDoorMain::kStateOpen; }, 300));
    EXPECT_EQ(CameraName(), "taddocam");
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 120));
  }
  // Down, the bridge carries him over the ditch.
  EXPECT_GT(LandingHeight(overDitch), -0.1f);
  for (const char* name : {"switch_DrawBridge", "switch_Gate"}) {
    auto* lever = ScriptOf<BasicWallSwitchMain>(kit, name);
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->state, SwitchMain::kStateDown) << name;
    EXPECT_TRUE(lever->pulled) << name;
  }
  EXPECT_EQ(ScriptOf<BasicWallSwitchMain>(kit, "switch_Trap")->state, SwitchMain::kStateUp);

  hero->SetWorldPosition(Vector3(4.0f, 0.0f, 1.0f));
  ASSERT_TRUE(kit.Step(30));
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  Find();
  ASSERT_EQ(kit.CurrentZone(), "thebogwallow");
  // Open at once, with no shot; the levers down and no longer usable.
  EXPECT_EQ(bridge->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(pipe->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(CameraName(), "taddocam");
  for (const char* name : {"switch_DrawBridge", "switch_Gate"}) {
    auto* lever = ScriptOf<BasicWallSwitchMain>(kit, name);
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->state, SwitchMain::kStateDown) << name;
    EXPECT_FALSE(lever->IsActivatable()) << name;
  }
  auto* trapLever = ScriptOf<BasicWallSwitchMain>(kit, "switch_Trap");
  ASSERT_NE(trapLever, nullptr);
  EXPECT_EQ(trapLever->state, SwitchMain::kStateUp);
  ASSERT_TRUE(kit.Step(5));
  EXPECT_GT(LandingHeight(overDitch), -0.1f);
}

TEST_F(KitBayouBogWallow, HeBoardsTheSubDivesAndADockPromptTakesItHomeAndASaveRemembersIt) {
  ASSERT_TRUE(FindSub());
  auto* zone = dynamic_cast<TheBogWallowRegionMain*>(
      TorvaEngine::Instance()->GetRegionManager()->FindRegion("thebogwallow")->GetScript());
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(ToLower(subMain->dockName), "subdocka") << "the nearest of the pads that linked at the load";
  EXPECT_NEAR(subMain->waterLevel, -0.05f, 1e-4f);
  EXPECT_FALSE(zone->HasHeroUsedSub());
  Board();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(zone->HasHeroUsedSub());

  // Nose down at full throttle: under the water.
  Press(0, 255, 32767);
  ASSERT_TRUE(kit.StepUntil([&] { return sub->GetWorldPosition().y < -1.5f; }, 240))
      << "the sub stays at " << sub->GetWorldPosition().y;
  Press(0);
  ASSERT_TRUE(kit.Step(30));

  // Into dock B's prompt from the west, at its depth: the prompt shows, the attack button
  // sends the sub home to dock B and lets him out there.
  sub->SetWorldPosition(Vector3(23.0f, -0.5f, 8.25f));
  sub->velocity = Vector3();
  ASSERT_TRUE(kit.Step());
  Press(0, 160);
  ASSERT_TRUE(kit.StepUntil([&] { return PromptShown(); }, 240)) << "at x " << sub->GetWorldPosition().x;
  Press(0);
  ASSERT_TRUE(kit.Step(5));
  EXPECT_TRUE(PromptShown());
  Press(kUseButton);
  ASSERT_TRUE(kit.Step());
  Press(0);
  EXPECT_EQ(subMain->state, ShrimpSubMain::kStateGliding);
  EXPECT_EQ(subMain->dockName, "subDockB");
  EXPECT_FALSE(PromptShown());
  ASSERT_TRUE(kit.StepUntil([&] { return subMain->state == ShrimpSubMain::kStateParked; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->fields.vehicle.empty(); }, 300));
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  const Vector3 home = subMain->GetDockPosition("subDockB");
  EXPECT_NEAR(sub->GetWorldPosition().x, home.x, 1e-3f);
  EXPECT_NEAR(sub->GetWorldPosition().z, home.z, 1e-3f);
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - 26.0f, hero->GetWorldPosition().z - 5.9f), 1.0f)
      << "he climbed out by dock B";

  ASSERT_TRUE(kit.Step(30));
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  Find();
  ASSERT_TRUE(FindSub());
  EXPECT_EQ(subMain->state, ShrimpSubMain::kStateParked);
  EXPECT_TRUE(subMain->TaddoHasUsed);
  EXPECT_TRUE(hero->fields.vehicle.empty());
}

TEST_F(KitBayouBogWallow, TwoOnionsGoAtOneSlamASaveKeepsThemGoneAndTheLastAreHandedIn) {
  const Vector3 trapAt = kit.FindCritter("traponion")->GetWorldPosition();
  ASSERT_EQ(FreeOnions(), 5);
  ASSERT_NE(kit.FindNode("onionhud"), nullptr) << "the counter shows on arrival";
  auto* trap = ScriptOf<TrapOnionMain>(kit, "traponion");
  ASSERT_NE(trap, nullptr);
  // One inside the trap's region but out of its reach, then one within reach: one slam
  // takes both. The first is put where its wander cannot take it out of the region.
  // Both placed by hand: tests the trap's catch alone, not the herding.
  PlaceOnion("onion02", trapAt + Vector3(0.3f, 0.0f, 0.0f));
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(trap->state, TrapOnionMain::kStateOpen);
  PlaceOnion("onion01", trapAt + Vector3(-0.1f, 0.0f, 0.05f));
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateSlamming; }, 60));
  EXPECT_EQ(CameraName(), "camera_oniontrap");
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateShut; }, 120));
  EXPECT_EQ(kit.FindCritter("onion01"), nullptr);
  EXPECT_EQ(kit.FindCritter("onion02"), nullptr);
  EXPECT_EQ(FreeOnions(), 3);
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateOpen; }, 240));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 120));

  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  Find();
  EXPECT_EQ(kit.FindCritter("onion01"), nullptr);
  EXPECT_EQ(kit.FindCritter("onion02"), nullptr);
  ASSERT_EQ(FreeOnions(), 3);
  ASSERT_NE(kit.FindNode("onionhud"), nullptr);
  trap = ScriptOf<TrapOnionMain>(kit, "traponion");
  ASSERT_NE(trap, nullptr);

  // The last three at one slam: the counter goes, he celebrates, the onions are handed in.
  PlaceOnion("onion04", trapAt + Vector3(0.0f, 0.0f, 0.4f));
  PlaceOnion("onion05", trapAt + Vector3(0.0f, 0.0f, -0.4f));
  ASSERT_TRUE(kit.Step(2));
  PlaceOnion("onion03", trapAt + Vector3(0.05f, 0.0f, 0.0f));
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateShut; }, 120));
  EXPECT_EQ(FreeOnions(), 0);
  ASSERT_NE(Level(), nullptr);
  EXPECT_FALSE(Level()->onionFound) << "not before the celebration";
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateOpen; }, 240));
  EXPECT_EQ(kit.FindNode("onionhud"), nullptr);
  ExpectArrivedAtJimmys();
  ASSERT_NE(Level(), nullptr);
  EXPECT_TRUE(Level()->onionFound);
  EXPECT_TRUE(Level()->pendingDelivery);
}

TEST_F(KitBayouBogWallow, AnOnionSlappedIntoThePoolComesBackToItsPlaceOnTheBankStillToBeCaught) {
  const Vector3 trapAt = kit.FindCritter("traponion")->GetWorldPosition();
  Critter* onion = kit.FindCritter("onion01");
  ASSERT_NE(onion, nullptr);
  const Vector3 home = onion->homePosition;
  // On the pool's edge with him just behind it, facing the water: placed by hand, this tests
  // the fall into the pool alone.
  const Vector3 edge(5.0f, 0.0f, 5.8f);
  PlaceOnion("onion01", edge);
  const Quaternion towardPool = Quaternion::FromDirection(Vector3(0.0f, 0.0f, 1.0f));
  // placed by hand: this tests the pool's bottom alone
  hero->SetWorldPosition(edge - Vector3(0.0f, 0.0f, 0.11f));
  hero->SetRotation(towardPool);
  hero->targetRotation = towardPool;
  hero->velocity = Vector3();
  hero->currentSpeed = 0.0f;
  ASSERT_TRUE(kit.Step(2));
  Press(kUseButton);
  ASSERT_TRUE(kit.Step());
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return onion->GetWorldPosition().y < -1.0f; }, 240)) << "the slap sent it in";

  // Down on the bottom it is out of the world: it comes back to where it first stood.
  ASSERT_TRUE(kit.StepUntil(
      [&] { return kit.FindCritter("onion01") != nullptr && onion->GetWorldPosition().y > -0.1f; }, 600))
      << "still in the pool at y " << onion->GetWorldPosition().y;
  EXPECT_FALSE(onion->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_NEAR(onion->GetWorldPosition().x, home.x, 0.3f);
  EXPECT_NEAR(onion->GetWorldPosition().z, home.z, 0.3f);
  ASSERT_TRUE(kit.Step(60));
  EXPECT_LT(onion->GetWorldPosition().z, 6.0f) << "it grazes on the bank again";
  EXPECT_GT(onion->GetWorldPosition().y, -0.1f);
  EXPECT_EQ(FreeOnions(), 5);

  // And the trap still takes it. Put in reach by hand: the herding is the other tests'.
  auto* trap = ScriptOf<TrapOnionMain>(kit, "traponion");
  ASSERT_NE(trap, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 120));
  PlaceOnion("onion01", trapAt + Vector3(0.05f, 0.0f, 0.0f));
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == TrapOnionMain::kStateShut; }, 120));
  EXPECT_EQ(kit.FindCritter("onion01"), nullptr);
  EXPECT_EQ(FreeOnions(), 4);
}

TEST_F(KitBayouBogWallow, HeWhoWalksIntoThePoolFallsOutOfTheWorldAndComesBackOnTheBank) {
  const int32_t lives = hero->fields.lives;
  ASSERT_TRUE(kit_autopilot::Walk(kit, {Vector3(4.0f, 0.0f, 8.0f)}, [&] { return hero->GetWorldPosition().y < -1.0f; },
                                  600))
      << "off the bank's edge";
  ASSERT_TRUE(kit.StepUntil([&] { return hero->fields.lives == lives - 1; }, 900)) << "not out of the world";
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600));
  EXPECT_GT(hero->GetWorldPosition().y, -0.05f);
  EXPECT_LT(hero->GetWorldPosition().z, 6.0f) << "back on the bank";
}

TEST_F(KitBayouBogWallow, TheSubIsClawedRamsTheTrapOpenAndLuresTheCrawdaddyInThenItStaysCaught) {
  ASSERT_TRUE(FindSub());
  auto* trap = ScriptOf<CrawdadTrapMain>(kit, "crawdadtrap");
  auto* crawdaddy = ScriptOf<CrawdaddyMain>(kit, "crawdaddy");
  ASSERT_NE(trap, nullptr);
  ASSERT_NE(crawdaddy, nullptr);
  Critter* crawdaddyNode = kit.FindCritter("crawdaddy");
  // The trap's lever lowers it to the lair's bottom, with its shot.
  Pull("switchTrap");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == BasicDoorMain::kStateOpening; }, 120));
  EXPECT_EQ(CameraName(), "camera_crawdadtrap");
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == BasicDoorMain::kStateOpen; }, 400));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 120));
  Board();
  if (HasFatalFailure()) return;

  // Down in the lair in front of the crawdaddy: it comes for the sub and claws it.
  const int32_t healthBefore = hero->health;
  sub->SetWorldPosition(Vector3(19.8f, -3.0f, 25.0f));
  sub->velocity = Vector3();
  ASSERT_TRUE(kit.StepUntil([&] { return subMain->state == ShrimpSubMain::kStateDamaged; }, 900))
      << "never clawed; crawdaddy state " << crawdaddy->state;
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateAttack);
  EXPECT_LT(hero->health, healthBefore) << "the claw costs the hero's health";
  ASSERT_TRUE(kit.StepUntil([&] { return subMain->state == ShrimpSubMain::kStateDriving; }, 300));

  // Rammed head on at the door's height, the lowered trap's door opens and it watches.
  const Vector3 ramFrom(6.0f, -5.3f, 21.6f);
  sub->SetWorldPosition(ramFrom);
  sub->SetRotation(Quaternion());
  sub->velocity = Vector3();
  crawdaddyNode->SetWorldPosition(Vector3(22.0f, -3.0f, 28.0f));
  ASSERT_TRUE(kit.Step());
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == CrawdadTrapMain::kStateDoorOpening; }, 240))
      << "no ram: the sub is at z " << sub->GetWorldPosition().z;
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == CrawdadTrapMain::kStateWatching; }, 240));

  // Backed off beyond the trap's reach, with the crawdaddy coming at it through the cage:
  // the door snaps shut on the crawdaddy.
  sub->SetWorldPosition(Vector3(6.0f, -5.0f, 21.6f));
  sub->velocity = Vector3();
  crawdaddyNode->SetWorldPosition(Vector3(6.0f, -5.0f, 27.5f));
  ASSERT_TRUE(kit.StepUntil([&] { return trap->state == CrawdadTrapMain::kStateSnapping; }, 600))
      << "the crawdaddy stays at " << crawdaddyNode->GetWorldPosition().z;
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateCaught);
  EXPECT_EQ(CameraName(), "camera_crawdadcaptured");
  ExpectArrivedAtJimmys();
  ASSERT_NE(Level(), nullptr);
  EXPECT_TRUE(Level()->crawdadFound);
  EXPECT_TRUE(Level()->pendingDelivery);
  // There Jimmy takes the crawdaddy and asks for one of the other two.
  auto* jimmy = ScriptOf<CrawdadJimmyMain>(kit, "CrawdadJimmy");
  ASSERT_NE(jimmy, nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return jimmy->state != CrawdadJimmyMain::kStateIdle; }, 400));
  EXPECT_TRUE(jimmy->state == CrawdadJimmyMain::kStateAskOnion || jimmy->state == CrawdadJimmyMain::kStateAskSausage)
      << "state " << jimmy->state;

  // Back in the bog wallow: the catch stays caught, the sub was used.
  // by hand: back by load, for what the zone keeps alone
  ASSERT_TRUE(kit.LoadLevel("bayou", "thebogwallow")) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  // It leaves as the zone starts; the scene lets it go at the end of a frame.
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  Find();
  EXPECT_EQ(kit.FindCritter("crawdaddy"), nullptr);
  ASSERT_TRUE(FindSub());
  EXPECT_TRUE(subMain->TaddoHasUsed);
  EXPECT_EQ(subMain->state, ShrimpSubMain::kStateParked);
  EXPECT_EQ(ScriptOf<BasicWallSwitchMain>(kit, "switch_Trap")->state, SwitchMain::kStateDown);
}

}  // namespace
