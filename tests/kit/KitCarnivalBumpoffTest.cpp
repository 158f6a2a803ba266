// The bump-off zone from our data in a new game, with the real hero, camera and HUD: the
// hero arrives from the land of rides (the chopper's ride out), the prelude plays through
// (and, in a save that has seen it, is skipped) and leaves him at his start in control with
// the exit door open; a respawn closes the door. In the tent plane, holding attack fires
// 15 tracers a second that end on the arena's far wall, or after their range into open sky.
// With the robot's data in the zone, the prelude lets its parts go into the battle.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/carnival/bumpoff/BumpoffZone.h"
#include "levels/carnival/bumpoff/TentPlaneMain.h"
#include "levels/carnival/bumpoff/VexmoBotLegsMain.h"
#include "levels/carnival/bumpoff/VexmobotPreludeCutscene.h"
#include "levels/carnival/landorides/LandORidesZone.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/CutsceneDriver.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"

namespace {

constexpr char kPreludeClass[] = "VexmobotPreludeCutscene";

// Counts the effects made under a name, or that name numbered.
class KitBumpoffEffects final : public TorvaParticleManager::CreateListener {
 public:
  void OnEffectCreated(FireFlyNode* node) override {
    if (node != nullptr) names.push_back(node->GetName());
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& name : names) n += name.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::vector<std::string> names;
};

class KitCarnivalBumpoff : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the rides alone; the way in is played in KitCarnivalMainLine.
    ASSERT_TRUE(kit.LoadLevel("carnival", "landorides")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  }

  void TearDown() override {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->RemoveCreateListener(&effects);
    kit.Shutdown();
  }

  // The chopper's ride out ends: it takes the hero to the bump-off arena, where the
  // prelude starts at his arrival.
  void RideToTheArena() {
    Critter* chopper = kit.FindCritter("chopper");
    ASSERT_NE(chopper, nullptr);
    TorvaScript* script = chopper->GetScript();
    ASSERT_NE(script, nullptr);
    TorvaScript::Deliver(*script, nullptr, ChopperMain::kMessageGo, 0);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "bumpercarbumpoff"; }, 60 * 10)) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return Prelude() != nullptr; }, 60 * 10)) << "no prelude";
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  VexmobotPreludeCutscene* Prelude() const {
    TorvaSceneNode* node = kit.FindNode(kPreludeClass);
    if (node == nullptr || !node->IsAlive()) return nullptr;
    auto* script = dynamic_cast<VexmobotPreludeCutscene*>(node->GetScript());
    return script != nullptr && script->IsAlive() ? script : nullptr;
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  int32_t DoorState() const {
    Critter* door = kit.FindCritter("doorexitbumpoff");
    auto* script = door != nullptr ? dynamic_cast<BasicDoorMain*>(door->GetScriptStack().front()) : nullptr;
    return script != nullptr ? script->state : -1;
  }

  static size_t LiveTracers() {
    std::vector<Critter*> tracers;
    if (CritterManager* critters = GetCritterManager()) critters->CollectCrittersByPrefix(tracers, "tracer", 0);
    return tracers.size();
  }

  void Press(std::uint16_t buttons) {
    platform::GamePadState state;
    state.buttons = buttons;
    kit.Pad(0, state);
  }

  void Tap(int key) {
    kit.Key(key, true);
    ASSERT_TRUE(kit.Step(1));
    kit.Key(key, false);
    ASSERT_TRUE(kit.Step(1));
  }

  // What the end leaves, played or skipped: the hero at his start with control, the
  // battle on and the exit door opening, the fog as it was.
  void ExpectTheBattleStarted(float fogStart, float fogFactor) {
    ASSERT_TRUE(kit.Step(2));
    EXPECT_EQ(Prelude(), nullptr);
    EXPECT_NEAR(hero->GetWorldPosition().x, -3.0f, 0.05f);
    EXPECT_NEAR(hero->GetWorldPosition().z, -9.0f, 0.05f);
    EXPECT_TRUE(hero->controlEnabled);
    EXPECT_FALSE(hero->GetFlags() & TorvaSceneNode::kFlagHidden);
    EXPECT_EQ(dynamic_cast<CutsceneAnimationScript*>(hero->GetScript()), nullptr);
    EXPECT_TRUE(BcboStartBattleRegionMain::battleStarted);
    ASSERT_TRUE(kit.StepUntil([&] { return DoorState() == BasicDoorMain::kStateOpen; }, 60 * 3)) << DoorState();
    RootNode* root = SceneServices::GetSceneManager()->GetRoot();
    EXPECT_EQ(root->fogStart, fogStart);
    EXPECT_EQ(root->fogFactor, fogFactor);
    // With the robot in the zone, its parts are let go into the battle.
    for (const char* part : {"vexmobotlegs", "vexmobotmidriff", "vexmobothead"}) {
      Critter* critter = kit.FindCritter(part);
      if (critter == nullptr) continue;
      EXPECT_EQ(dynamic_cast<CutsceneAnimationScript*>(critter->GetScript()), nullptr) << part;
    }
    if (Critter* legs = kit.FindCritter("vexmobotlegs")) {
      auto* legsMain = dynamic_cast<VexmoBotLegsMain*>(legs->GetScriptStack().front());
      ASSERT_NE(legsMain, nullptr);
      EXPECT_EQ(legsMain->state, VexmoBotLegsMain::kStateAttacking);
    }
  }

  GameKit kit;
  Taddo* hero = nullptr;
  KitBumpoffEffects effects;
};

TEST_F(KitCarnivalBumpoff, ThePreludePlaysThroughItsShotsAndStartsTheBattle) {
  ASSERT_NO_FATAL_FAILURE(RideToTheArena());
  VexmobotPreludeCutscene* prelude = Prelude();
  ASSERT_NE(prelude, nullptr);
  EXPECT_FALSE(prelude->skippable);
  RootNode* root = SceneServices::GetSceneManager()->GetRoot();
  const float fogStart = root->fogStart / VexmobotPreludeCutscene::kFogStartScale;
  const float fogFactor = root->fogFactor / VexmobotPreludeCutscene::kFogFactorScale;
  std::vector<std::string> shots;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const std::string name = CameraName();
        if (Prelude() != nullptr && (shots.empty() || shots.back() != name)) shots.push_back(name);
        return Prelude() == nullptr;
      },
      60 * 30));
  std::vector<std::string> expected;
  for (int n = 1; n <= 16; ++n) expected.push_back("camera_bp_0" + std::to_string(n));
  EXPECT_EQ(shots, expected);
  ASSERT_NO_FATAL_FAILURE(ExpectTheBattleStarted(fogStart, fogFactor));
  EXPECT_TRUE(kit.CurrentSaveSlot() != nullptr && kit.CurrentSaveSlot()->HasSeenCutscene(kPreludeClass));

  // A respawn closes the door and re-arms the start regions.
  hero->RequestRespawn(true, false);
  ASSERT_TRUE(kit.StepUntil([&] { return !BcboStartBattleRegionMain::battleStarted; }, 120));
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState() == BasicDoorMain::kStateClosed; }, 60 * 3)) << DoorState();
}

TEST_F(KitCarnivalBumpoff, SkippedThePreludeStillPlacesTheHeroAndStartsTheBattle) {
  ASSERT_NE(kit.CurrentSaveSlot(), nullptr);
  kit.CurrentSaveSlot()->MarkCutsceneSeen(kPreludeClass);
  ASSERT_NO_FATAL_FAILURE(RideToTheArena());
  ASSERT_TRUE(Prelude()->skippable);
  RootNode* root = SceneServices::GetSceneManager()->GetRoot();
  const float fogStart = root->fogStart / VexmobotPreludeCutscene::kFogStartScale;
  const float fogFactor = root->fogFactor / VexmobotPreludeCutscene::kFogFactorScale;
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_bp_03"; }, 60 * 5));
  Tap(platform::VK_SPACE);
  EXPECT_EQ(Prelude(), nullptr);
  EXPECT_NE(CameraName(), "camera_bp_017");
  ASSERT_NO_FATAL_FAILURE(ExpectTheBattleStarted(fogStart, fogFactor));
}

TEST_F(KitCarnivalBumpoff, InTheTentPlaneHoldingAttackFiresTracersThatEndOnTheWallOrAfterTheirRange) {
  kit.CurrentSaveSlot()->MarkCutsceneSeen(kPreludeClass);
  ASSERT_NO_FATAL_FAILURE(RideToTheArena());
  Tap(platform::VK_SPACE);
  ASSERT_TRUE(kit.StepUntil([&] { return Prelude() == nullptr && hero->controlEnabled; }, 60));
  Critter* plane = kit.FindCritter("tentplane");
  ASSERT_NE(plane, nullptr);
  auto* planeMain = dynamic_cast<TentPlaneMain*>(plane->GetScriptStack().front());
  ASSERT_NE(planeMain, nullptr);
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  ASSERT_NE(particles, nullptr);
  particles->AddCreateListener(&effects);

  // The head lets him board (message 18, as it does once its battle allows).
  TorvaScript::Deliver(*planeMain, nullptr, TentPlaneMain::kMessageTakeOff, 0);
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(ToLower(hero->fields.vehicle), "tentplane");
  ASSERT_TRUE(kit.Step(60));
  EXPECT_EQ(effects.Count("bulletspark"), 0) << "nothing held, nothing fired";

  // Attack held for a second: 15 shots, flying north from (-20, 2, -30) to the far wall.
  Press(1u << TentPlaneMain::kAttackButton);
  ASSERT_TRUE(kit.Step(60));
  Press(0);
  EXPECT_NEAR(effects.Count("bulletspark"), 15, 1);
  ASSERT_TRUE(kit.Step(2));
  const int fired = effects.Count("bulletspark");
  ASSERT_TRUE(kit.StepUntil([&] { return LiveTracers() == 0; }, 60 * 3));
  EXPECT_EQ(effects.Count("bulletspark"), fired) << "let go, the gun is silent";
  EXPECT_EQ(effects.Count("bullethit"), fired) << "every tracer ended on the wall";

  // Nose up into the open sky: the tracers end after their range without striking.
  // The plane flies by its flight orientation, which turns its node each frame.
  planeMain->flightOrientation = Quaternion::FromDirection(Vector3(0.0f, 1.0f, 0.3f));
  plane->SetRotation(planeMain->flightOrientation);
  plane->SetWorldPosition(Vector3(-20.0f, 2.0f, -30.0f));
  const int hitsBefore = effects.Count("bullethit");
  Press(1u << TentPlaneMain::kAttackButton);
  ASSERT_TRUE(kit.Step(10));
  Press(0);
  ASSERT_TRUE(kit.Step(2));
  ASSERT_GT(LiveTracers(), 0u);
  ASSERT_TRUE(kit.StepUntil([&] { return LiveTracers() == 0; }, 60 * 3));
  EXPECT_EQ(effects.Count("bullethit"), hitsBefore);
}

}  // namespace
