// The sewers' trials played as a player meets them: the sewers' chapter starts the hero in
// the stealth room (by hand: the sewers are not yet reached from another level); from then
// on the real hero is moved by the pad (once by the keyboard) through the east wall's
// corridor into the main tunnel, and from there on into the propeller room and the rocket
// lab.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitAutopilot.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "kit/KitSounds.h"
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
#include "render/world/FogZone.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "shared/AirplaneMain.h"
#include "shared/SwitchMain.h"
#include "render/models/GatorNode.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include <cmath>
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
  void Tap(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)) << kit.Error(); }

  // Onto the switch's use pad and a pull by the attack button, until the switch moves.
  void PullSwitch(const std::vector<Vector3>& way, const std::string& name) {
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, way, 3000, [&] { return hero->fields.activatorTarget == name; }))
        << Where() << " target " << hero->fields.activatorTarget;
    auto* wallSwitch = ScriptOf<SwitchMain>(kit, name);
    ASSERT_NE(wallSwitch, nullptr) << name;
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != SwitchMain::kStateUp; })) << name;
    ASSERT_TRUE(StepListening([&] { return wallSwitch->pulled && hero->controlEnabled; }, 900)) << name;
  }

  // The button held until `done` (at most 60 frames), then let go.
  bool Press(int button, const std::function<bool()>& done) {
    return kit_autopilot::PressUntil(kit, button, done, [&] { Listen(); });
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
  void ClearTheWesternBlock();
  void IntoTheRocketLab();
  void OpenTheEasternBlockAndTheBoxGate();

  MainTunnelRegionMain* Zone() const {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    RegionTrigger* region = regions != nullptr ? regions->FindRegion("maintunnel") : nullptr;
    return region != nullptr ? dynamic_cast<MainTunnelRegionMain*>(region->GetScript()) : nullptr;
  }

  // The stems of the sounds playing now join those heard; steps until `done`, listening.
  void Listen() { ListenTo(kit, heard); }
  bool StepListening(const std::function<bool()>& done, int limit) { return ::StepListening(kit, heard, done, limit); }
  bool Heard(const std::string& stem) const { return heard.count(stem) != 0; }
  bool Playing(const std::string& stem) const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find(stem) != std::string::npos) return true;
    }
    return false;
  }
  std::string CameraName() const {
    const TorvaCamera* camera = kit.CurrentCamera();
    return camera != nullptr ? ToLower(camera->GetName()) : std::string();
  }

  // The wheel's switch on the east wall of the south hall, pulled: its shot for 3 s, his
  // line, and the wheel speeding up to full speed in 3 s of game time with its sound.
  void StartTheWheel() {
    auto* wheel = ScriptOf<WheelPlatformAMain>(kit, "wheelPlatformA");
    ASSERT_NE(wheel, nullptr);
    auto* model = dynamic_cast<GatorNode*>(wheel->GetNode());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kStill);
    EXPECT_EQ(model->GetAnimationSpeed(), 0.0f);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(8.0f, 0.0f, 3.0f), Vector3(11.6f, 0.0f, 2.5f)}, 3000,
                                         [&] { return hero->fields.activatorTarget == "switch_WheelPlatformA"; }))
        << Where() << " target " << hero->fields.activatorTarget;
    auto* wallSwitch = ScriptOf<SwitchMain>(kit, "switch_WheelPlatformA");
    ASSERT_NE(wallSwitch, nullptr);
    heard.clear();
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != SwitchMain::kStateUp; }));
    ASSERT_TRUE(StepListening([&] { return wheel->state == WheelPlatformAMain::kSpeedingUp; }, 300));
    EXPECT_EQ(CameraName(), "camera_wheelplatforma");
    EXPECT_TRUE(Playing("rmt_waterwheel"));
    int frames = 0;
    ASSERT_TRUE(StepListening(
        [&] {
          if (wheel->state != WheelPlatformAMain::kSpeedingUp) return true;
          ++frames;
          EXPECT_LT(model->GetAnimationSpeed(), 1.0f) << frames;
          return false;
        },
        600));
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kRunning);
    EXPECT_NEAR(frames, 3 * 60, 1) << "full speed after 3 s";
    EXPECT_EQ(model->GetAnimationSpeed(), 1.0f);
    EXPECT_TRUE(Heard("zumbo_r_mt_04"));
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam" && hero->controlEnabled; }, 120)) << CameraName();
    EXPECT_TRUE(wallSwitch->pulled);
    EXPECT_TRUE(wheel->on);
    EXPECT_TRUE(Playing("rmt_waterwheel"));
  }

  // The reverse elevator's switch on the west room's west wall, pulled: the elevator starts,
  // grinding, and runs on its loop.
  void StartTheElevator() {
    auto* elevator = ScriptOf<ReverseElevatorMain>(kit, "reverseElevator");
    ASSERT_NE(elevator, nullptr);
    EXPECT_EQ(elevator->state, ReverseElevatorMain::kStill);
    EXPECT_FALSE(Playing("rmt_grind"));
    heard.clear();
    PullSwitch({Vector3(2.0f, 0.0f, 12.0f), Vector3(1.2f, 0.0f, 13.0f), Vector3(0.4f, 0.0f, 13.0f)}, "switch_ReverseElevator");
    EXPECT_TRUE(elevator->on);
    EXPECT_NE(elevator->state, ReverseElevatorMain::kStill);
    ASSERT_TRUE(StepListening([&] { return elevator->state == ReverseElevatorMain::kRunning; }, 300));
    EXPECT_TRUE(Playing("rmt_grind"));
    ASSERT_TRUE(StepListening([&] { return CameraName() == "taddocam"; }, 300)) << CameraName();
    EXPECT_TRUE(Heard("zumbo_r_mt_02"));
    // The platform rides its loop: up and down again.
    TorvaSceneNode* node = elevator->GetNode();
    auto* model = dynamic_cast<GatorNode*>(node);
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->GetAnimationSpeed(), 0.0f);
  }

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

  GameKit kit;
  Taddo* hero = nullptr;
  std::set<std::string> heard;
};

TEST_F(KitSewersTrials, TheStealthRoomsSearchlightsAreLitFogOverItsFloorClearOfTheWaysAcross) {
  StartTheChapter();
  std::vector<FogZone*> lights;
  std::vector<TorvaSceneNode*> walk{TorvaEngine::Instance()->GetSceneManager()->GetRoot()};
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (auto* fog = dynamic_cast<FogZone*>(walk[i])) lights.push_back(fog);
    walk.insert(walk.end(), walk[i]->GetChildren().begin(), walk[i]->GetChildren().end());
  }
  ASSERT_EQ(lights.size(), 3u);
  for (FogZone* light : lights) {
    SCOPED_TRACE(light->GetName());
    // Its cone loaded: a zone whose model is missing is never drawn.
    ASSERT_TRUE(light->GetModel());
    EXPECT_TRUE(light->IsDrawable());
    EXPECT_FLOAT_EQ(light->GetColour().y, 1.0f);
    EXPECT_GT(light->GetThicknessDistance(), 0.0f);
    Matrix4 world;
    light->GetWorldMatrix(world);
    EXPECT_TRUE(light->ContainsPoint(world, light->GetWorldPosition() + Vector3(0.0f, 1.0f, 0.0f)));
    // The ways across stay dark: the start, the middle and the three doorways.
    for (const Vector3& way : {Vector3(6.0f, 0.5f, 2.0f), Vector3(6.0f, 0.5f, 6.0f), Vector3(6.0f, 0.5f, 11.5f),
                               Vector3(0.5f, 0.5f, 6.0f), Vector3(11.5f, 0.5f, 6.0f)}) {
      EXPECT_FALSE(light->ContainsPoint(world, way)) << way.x << " " << way.z;
    }
  }
}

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
  ClearTheWesternBlock();
}

void KitSewersTrials::ClearTheWesternBlock() {
  PullSwitch({Vector3(3.0f, 0.0f, 5.0f), Vector3(0.4f, 0.0f, 5.0f)}, "switch_ArmorDilloChute");
  auto* chute = ScriptOf<ArmorDilloChuteMain>(kit, "ChuteA");
  ASSERT_NE(chute, nullptr);
  EXPECT_TRUE(chute->open);
  auto* block = ScriptOf<DoorRockBlockMain>(kit, "doorrockblockB");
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

// The wheel and the reverse elevator started by their switches; out to the propeller room
// and back, both run on, the wheel at full speed and silent as a load leaves it; quit from
// the pause menu and continued, the tunnel is as he came back to it.
TEST_F(KitSewersTrials, TheWheelAndTheElevatorStartByTheirSwitchesAndRunOnAcrossASaveAndAContinue) {
  IntoTheTunnelPastTheHead();
  StartTheWheel();
  ClearTheWesternBlock();
  StartTheElevator();
  WalkInto({Vector3(1.5f, 0.0f, 14.0f), Vector3(1.5f, 0.0f, 18.0f), Vector3(3.0f, 0.0f, 19.5f), Vector3(3.0f, 0.0f, 22.85f)},
           "propellerroom");
  WalkInto({Vector3(6.0f, 0.0f, 0.0f), Vector3(6.0f, 0.0f, -2.85f)}, "maintunnel");
  const Locator* back = kit.FindLocator("locator_loadFromPropellerRoom");
  ASSERT_NE(back, nullptr);
  EXPECT_LT(std::hypot(hero->GetWorldPosition().x - back->location.x, hero->GetWorldPosition().z - back->location.z), 1.0f)
      << Where();

  const auto runOn = [&] {
    SCOPED_TRACE(Where());
    auto* wheel = ScriptOf<WheelPlatformAMain>(kit, "wheelPlatformA");
    auto* elevator = ScriptOf<ReverseElevatorMain>(kit, "reverseElevator");
    ASSERT_TRUE(wheel != nullptr && elevator != nullptr);
    EXPECT_TRUE(wheel->on);
    EXPECT_EQ(wheel->state, WheelPlatformAMain::kRunning);
    EXPECT_EQ(dynamic_cast<GatorNode*>(wheel->GetNode())->GetAnimationSpeed(), 1.0f);
    EXPECT_FALSE(Playing("rmt_waterwheel")) << "a loaded wheel runs without its sound";
    EXPECT_TRUE(elevator->on);
    EXPECT_EQ(elevator->state, ReverseElevatorMain::kRunning);
    for (const char* name : {"switch_WheelPlatformA", "switch_ArmorDilloChute", "switch_ReverseElevator"}) {
      auto* wallSwitch = ScriptOf<SwitchMain>(kit, name);
      ASSERT_NE(wallSwitch, nullptr) << name;
      EXPECT_TRUE(wallSwitch->pulled) << name;
      EXPECT_EQ(kit.FindCritter(std::string("activator_") + name), nullptr) << name << ": no pad once pulled";
    }
    auto* pending = ScriptOf<SwitchMain>(kit, "switch_SwitchBoxGate");
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(pending->pulled);
    EXPECT_TRUE(ScriptOf<ArmorDilloChuteMain>(kit, "ChuteA")->open);
    EXPECT_TRUE(ScriptOf<DoorRockBlockMain>(kit, "doorrockblockB")->cleared);
    EXPECT_FALSE(ScriptOf<DoorRockBlockMain>(kit, "doorrockblock")->cleared);
    EXPECT_EQ(maintunnel::RockBlocksStanding(), 1);
  };
  runOn();
  const KitStateParts cameBack = kit.StateParts();

  // Quit from the pause menu (what came after the last save is lost) and continued from the
  // title: the save his walk back in made.
  const std::string failed = kitcarnival::QuitToTheTitleAndContinue(kit, "maintunnel");
  ASSERT_TRUE(failed.empty()) << failed;
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  FindHero();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->onGround; }, 600)) << Where();
  runOn();
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, cameBack.saved);
  EXPECT_EQ(continued.placed, cameBack.placed);
}

// Lingering in the hall before anything is pulled: the first two hints speak of the standing
// blocks and the third comes again and again while a switch is up. Once all four are pulled
// (the way back from the west room walked by the keys) it passes without a word.
TEST_F(KitSewersTrials, TheTunnelsThirdHintComesAgainUntilEverySwitchIsPulled) {
  IntoTheTunnelPastTheHead();
  MainTunnelRegionMain* zone = Zone();
  ASSERT_NE(zone, nullptr);
  ASSERT_EQ(zone->GetHints().size(), 3u);
  const int hintWait = 3 * 60 * 60 + 120;
  heard.clear();
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_s_mt_h01"); }, hintWait)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 1);
  ASSERT_TRUE(StepListening([&] { return Heard("zumbo_s_mt_h02"); }, hintWait)) << kit.Error();
  EXPECT_EQ(zone->GetHintIndex(), 2);
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    heard.clear();
    ASSERT_TRUE(StepListening([&] { return Heard("zumbo_s_mt_h03"); }, hintWait)) << kit.Error();
    EXPECT_EQ(zone->GetHintIndex(), 2);
  }
  EXPECT_GT(hero->health, 0);

  StartTheWheel();
  ClearTheWesternBlock();
  StartTheElevator();
  EXPECT_EQ(zone->GetHintIndex(), 2) << "the box gate's switch is still up";
  // Back out of the west room by the keys, held as the stick would point, seen from the camera.
  for (const Vector3& point : {Vector3(2.0f, 0.0f, 12.0f), Vector3(2.0f, 0.0f, 9.0f), Vector3(6.0f, 0.0f, 5.0f)}) {
    const bool reached = kit.StepUntil(
        [&] {
          kit_autopilot::KeysToward(kit, hero->GetWorldPosition(), point);
          return std::hypot(hero->GetWorldPosition().x - point.x, hero->GetWorldPosition().z - point.z) < 0.25f;
        },
        60 * 10);
    kit_autopilot::LetGoOfTheKeys(kit);
    ASSERT_TRUE(reached) << Where();
  }
  OpenTheEasternBlockAndTheBoxGate();
  heard.clear();
  ASSERT_TRUE(StepListening([&] { return zone->GetHintIndex() == 3; }, hintWait)) << kit.Error();
  EXPECT_FALSE(Heard("zumbo_s_mt_h03"));
  EXPECT_GT(hero->health, 0);
}

TEST_F(KitSewersTrials, TheVentsSlowThePropellerWhichDropsAndSendsHimToEthel) {
  ThroughTheWesternBlock();
  WalkInto({Vector3(3.0f, 0.0f, 19.0f), Vector3(3.0f, 0.0f, 22.85f)}, "propellerroom");
  auto* propeller = ScriptOf<PropellerMain>(kit, "propeller");
  ASSERT_NE(propeller, nullptr);
  EXPECT_EQ(propeller->state, PropellerMain::kTurning);
  {
    TorvaSceneNode* region = kit.FindNode("shimmerA");
    auto* shimmer = region != nullptr ? dynamic_cast<ShimmerRegionMain*>(region->GetScript()) : nullptr;
    ASSERT_TRUE(shimmer != nullptr && shimmer->GetShimmer() != nullptr);
    EXPECT_FALSE(shimmer->GetShimmer()->GetFlags() & TorvaSceneNode::kFlagHidden) << "a running vent shimmers";
  }
  EXPECT_NE(propeller->GetSound(), nullptr) << "its hum";
  // The elevator's switch by the east wall: the elevator starts under its shot, and he has
  // the view and control back 2 s later.
  {
    auto* elevator = ScriptOf<ElevatorPropellorRoomMain>(kit, "elevatorPropellorRoom");
    ASSERT_NE(elevator, nullptr);
    EXPECT_EQ(elevator->state, ElevatorPropellorRoomMain::kStanding);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 3.0f), Vector3(10.0f, 0.0f, 11.0f), Vector3(11.6f, 0.0f, 11.0f)},
                                         3000, [&] { return hero->fields.activatorTarget == "switch_ElevatorPropellorRoom"; }))
        << Where();
    auto* wallSwitch = ScriptOf<SwitchMain>(kit, "switch_ElevatorPropellorRoom");
    ASSERT_NE(wallSwitch, nullptr);
    ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != SwitchMain::kStateUp; }));
    ASSERT_TRUE(kit.StepUntil([&] { return elevator->state == ElevatorPropellorRoomMain::kRunning; }, 300));
    EXPECT_TRUE(elevator->on);
    EXPECT_EQ(CameraName(), "camera_elevator");
    EXPECT_FALSE(hero->controlEnabled);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 3)) << CameraName();
    EXPECT_TRUE(wallSwitch->pulled);
    EXPECT_GT(dynamic_cast<GatorNode*>(elevator->GetNode())->GetAnimationSpeed(), 0.0f);
  }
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
    auto* wallSwitch = ScriptOf<SwitchMain>(kit, vent.name);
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
  OpenTheEasternBlockAndTheBoxGate();
  WalkInto({Vector3(9.0f, 0.0f, 17.0f), Vector3(9.0f, 0.0f, 22.9f)}, "rocketLab");
}

void KitSewersTrials::OpenTheEasternBlockAndTheBoxGate() {
  // The canister set down before the eastern block blows it away.
  PickUp("gascanister", {Vector3(9.0f, 0.0f, 3.5f)});
  auto* canister = ScriptOf<GasCanisterMain>(kit, "gascanister");
  auto* block = ScriptOf<DoorRockBlockMain>(kit, "doorrockblock");
  ASSERT_TRUE(canister != nullptr && block != nullptr);
  const int32_t standing = maintunnel::RockBlocksStanding();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(10.0f, 0.0f, 9.2f)}, 2000)) << Where();
  ASSERT_TRUE(Press(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == nullptr; })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return block->cleared; }, 60 * 4)) << Where();
  EXPECT_EQ(maintunnel::RockBlocksStanding(), standing) << "a canister's blast leaves the count";
  // Through the doorway, the box gate's switch, and the gate.
  auto* gate = ScriptOf<SwitchBoxGateMain>(kit, "SwitchBoxGate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->state, BasicDoorMain::kStateClosed);
  PullSwitch({Vector3(10.0f, 0.0f, 11.5f), Vector3(11.0f, 0.0f, 14.0f), Vector3(11.6f, 0.0f, 14.0f)}, "switch_SwitchBoxGate");
  ASSERT_TRUE(kit.StepUntil([&] { return gate->state == BasicDoorMain::kStateOpen; }, 60 * 5));
  EXPECT_TRUE(gate->locked);
}

// Ethel's scene skipped; between the jets with empty hands, up the lift, and the hatch's switch
// on the gallery pulled: the hatch swings open under its shot, and the switch stays down.
TEST_F(KitSewersTrials, UpTheLiftTheHatchsSwitchOpensTheShortcutHatch) {
  IntoTheRocketLab();
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(6.0f, 0.0f, 3.5f)}, 600,
                                       [&] { return !hero->controlEnabled; }))
      << Where();
  ASSERT_TRUE(kit.Step(30));
  Tap(kTrialsPadA);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 30)) << testing::PrintToString(kit.ScriptStack(*hero));
  auto* pipes = ScriptOf<FlamePipesMain>(kit, "flamePipes1");
  auto* lift = ScriptOf<LiftMain>(kit, "lift3");
  auto* hatch = ScriptOf<ShortcutHatchMain>(kit, "shortcutHatch");
  ASSERT_TRUE(pipes != nullptr && lift != nullptr && hatch != nullptr);
  EXPECT_EQ(hatch->state, BasicDoorMain::kStateClosed);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 6.55f)}, 1200)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return (pipes->flameMask & 4) != 0; }, 60 * 6));
  ASSERT_TRUE(kit.StepUntil([&] { return pipes->flameMask == 0; }, 60 * 3));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 8.55f)}, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return lift->state == BasicDoorMain::kStateOpen; }, 60 * 5)) << Where();
  EXPECT_FALSE(hero->IsOnFire());
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 2.5f, 10.0f), Vector3(3.0f, 2.5f, 12.8f), Vector3(3.0f, 2.5f, 13.6f)},
                                       3000, [&] { return hero->fields.activatorTarget == "switch_shortcutHatch"; }))
      << Where() << " target " << hero->fields.activatorTarget;
  auto* wallSwitch = ScriptOf<SwitchMain>(kit, "switch_shortcutHatch");
  ASSERT_NE(wallSwitch, nullptr);
  ASSERT_TRUE(Press(TaddoMain::kPadAttack, [&] { return wallSwitch->state != SwitchMain::kStateUp; }));
  bool shotSeen = false;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        shotSeen = shotSeen || CameraName() == "camera_shortcuthatch";
        return hatch->state == BasicDoorMain::kStateOpen;
      },
      60 * 5));
  EXPECT_TRUE(shotSeen);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60)) << "its shot ends with the swing";
  EXPECT_TRUE(hero->controlEnabled);
  // The switch pulled for good: its pad fades and goes.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("activator_switch_shortcutHatch") == nullptr; }, 60 * 5));
  EXPECT_TRUE(wallSwitch->pulled);
  EXPECT_EQ(wallSwitch->state, SwitchMain::kStateDown);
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
  auto* quick = ScriptOf<QuickCanisterMain>(kit, "quickcanister");
  ASSERT_NE(quick, nullptr);
  EXPECT_TRUE(quick->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden) << "the lab is unsolved";

  // Into a lit jet: he burns.
  auto* pipes = ScriptOf<FlamePipesMain>(kit, "flamePipes1");
  ASSERT_NE(pipes, nullptr);
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 6.5f)}, 2000)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return pipes->flameMask == 0; }, 60 * 4));
  ASSERT_TRUE(kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 7.25f)}, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->IsOnFire(); }, 60 * 5)) << Where() << " mask " << pipes->flameMask;
  // Out of the jets' reach until the fire dies.
  kitcarnival::WalkThrough(kit, *hero, {Vector3(4.5f, 0.0f, 5.0f)}, 600);
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->IsOnFire() && hero->controlEnabled; }, 60 * 8)) << Where();

  // The canister carried into a jet bursts.
  auto* canister = ScriptOf<GasCanisterMain>(kit, "gascanister");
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
  auto* lift = ScriptOf<LiftMain>(kit, "lift3");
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
