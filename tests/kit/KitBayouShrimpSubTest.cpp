// The shrimp sub in its test pond from our data, the real hero on the pad: he boards it
// at its dock, dives, comes back up through the surface, drives into the wall across the
// pond and is sent home to the other dock, where he climbs out; and a game saved aboard
// comes back with the sub parked and remembering that he used it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/bayou/shrimpsub/Activator_ShrimpSubMain.h"
#include "levels/bayou/shrimpsub/ShrimpSub.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/effects/HeatShimmer.h"
#include "scene/TorvaSceneNode.h"

namespace {

constexpr std::uint16_t kSubUseButton = 1u << TaddoMain::kPadAttack;
// Dock A's pad, a step back from the bank's edge; the sub waits in front of it.
const Vector3 kSubPadA(4.0f, 0.0f, 2.85f);
const Vector3 kSubPadB(16.0f, 0.0f, 2.95f);
// The wall across the pond, and the sub's radius.
constexpr float kSubPondWall = 36.0f;

class KitBayouShrimpSub : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the sub's pond alone; the way in is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "subpond")) << kit.Error();
    // The pad plugged in from the start: a new pad is only found by the next poll for pads.
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Find();
  }

  void Find() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    sub = dynamic_cast<ShrimpSub*>(kit.FindCritter("shrimpsub"));
    ASSERT_NE(sub, nullptr);
    main = dynamic_cast<ShrimpSubMain*>(sub->GetScriptStack().front());
    ASSERT_NE(main, nullptr);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0, std::int16_t stickY = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    state.thumbLY = stickY;
    kit.Pad(0, state);
  }

  bool Playing(const std::string& name) const {
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find(ToLower(name)) != std::string::npos) return true;
    }
    return false;
  }

  int Effects(const char* name) const {
    std::vector<FireFlyNode*> found;
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->FindEffectsMatching(name, found);
    return static_cast<int>(found.size());
  }

  // From dock A's pad into the seat: the use button, then the climb-in.
  void Board() {
    Critter* pad = kit.FindCritter("subDockA");
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(dynamic_cast<Activator_ShrimpSubAMain*>(pad->GetScript()), nullptr);
    ASSERT_TRUE(kit.Step(30));
    hero->SetWorldPosition(kSubPadA);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == "shrimpsub"; }, 120))
        << "the pad lights for the sub: " << hero->fields.activatorTarget;
    ASSERT_EQ(main->state, ShrimpSubMain::kStateParked);
    Press(kSubUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.Step());
    EXPECT_EQ(main->state, ShrimpSubMain::kStateClimbingIn);
    ASSERT_TRUE(kit.StepUntil([&] { return main->state == ShrimpSubMain::kStateDriving; }, 300))
        << "state " << main->state;
    EXPECT_EQ(hero->fields.vehicle, "shrimpsub");
    EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
    EXPECT_TRUE(main->TaddoHasUsed);
  }

  GameKit kit;
  Taddo* hero = nullptr;
  ShrimpSub* sub = nullptr;
  ShrimpSubMain* main = nullptr;
};

TEST_F(KitBayouShrimpSub, HeDivesComesUpThroughTheSurfaceMeetsTheWallAndGoesHomeToADock) {
  EXPECT_NEAR(main->waterLevel, 0.0f, 1e-5f);
  EXPECT_EQ(ToLower(main->dockName), "subdocka") << "the nearest of the pads that linked at the load";
  EXPECT_EQ(main->state, ShrimpSubMain::kStateParked) << "the pads parked it";
  Board();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Playing("subsurface")) << "the motor at the surface";
  EXPECT_TRUE(Playing("subidle"));
  ASSERT_NE(main->shimmer, nullptr);
  EXPECT_TRUE(main->shimmer->TestFlags(TorvaSceneNode::kFlagHidden));

  // Stick forward and full throttle: down until the camera is under the water.
  int splashes = 0;
  bool splashing = false;
  const auto countSplash = [&] {
    const bool now = Playing("subsplash");
    if (now && !splashing) ++splashes;
    splashing = now;
  };
  Press(0, 255, 30000);
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        countSplash();
        return main->cameraUnderwater;
      },
      600))
      << "depth " << sub->GetWorldPosition().y;
  EXPECT_LT(sub->GetWorldPosition().y, -0.5f);
  ASSERT_TRUE(kit.Step(30));
  countSplash();
  EXPECT_EQ(splashes, 1) << "one splash a dive";
  EXPECT_TRUE(Playing("subbeneath"));
  EXPECT_FALSE(Playing("subsurface"));
  ASSERT_NE(main->bubbles, nullptr);
  EXPECT_TRUE(main->bubbles->IsEmitting()) << "at speed";
  EXPECT_FALSE(main->shimmer->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_GT(main->shimmer->GetExtent().x, 0.5f) << "the shimmer grows with the speed";
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  const Vector3 d = hero->GetWorldPosition() - sub->GetWorldPosition();
  EXPECT_LT(d.LengthSquared(), 1e-6f) << "he rides along";

  // Stick back: up until the camera comes out; the breach sprays at the hatch.
  const int breachesBefore = Effects("subbreach");
  Press(0, 255, -30000);
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        countSplash();
        return !main->cameraUnderwater;
      },
      600))
      << "depth " << sub->GetWorldPosition().y;
  EXPECT_EQ(Effects("subbreach"), breachesBefore + 1);
  EXPECT_EQ(main->bubbles, nullptr);
  EXPECT_TRUE(main->shimmer->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        countSplash();
        return sub->GetWorldPosition().y >= -1e-4f;
      },
      300));
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(kit.Step());
    countSplash();
    EXPECT_LE(sub->GetWorldPosition().y, 1e-4f) << "never above the water";
  }
  EXPECT_TRUE(Playing("subsurface"));
  EXPECT_EQ(splashes, 1);
  Press(0, 255, 0);

  // On at full throttle into the wall across the pond: held there at full speed.
  ASSERT_TRUE(kit.StepUntil([&] { return sub->GetWorldPosition().x > kSubPondWall - 0.6f; }, 600))
      << sub->GetWorldPosition().x;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(kit.Step());
    EXPECT_LE(sub->GetWorldPosition().x, kSubPondWall - 0.5f + 1e-3f);
  }
  EXPECT_NEAR(main->speed, 10.0f, 1e-3f);
  Press(0);

  // A dock region's message: home to dock B, where he climbs out.
  const std::string dock = "subDockB";
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageGoToDock, dock.c_str());
  EXPECT_EQ(main->state, ShrimpSubMain::kStateGliding);
  ASSERT_TRUE(kit.StepUntil([&] { return main->state == ShrimpSubMain::kStateParked; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScriptStack().size() == 1 && hero->controlEnabled; }, 300));
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_NEAR(sub->GetWorldPosition().x, 16.0f, 1e-3f);
  EXPECT_NEAR(sub->GetWorldPosition().z, 2.95f + ShrimpSubMain::kDockOffset, 1e-3f);
  const Vector3 respawn = hero->fields.respawnPosition;
  EXPECT_LT(std::hypot(respawn.x - kSubPadB.x, respawn.z - kSubPadB.z), 0.3f) << "he stands on dock B";
  // The engine dies away, then the sub's frame stops.
  ASSERT_TRUE(kit.StepUntil([&] { return main->GetUpdateCount() == 0; }, 300));
  EXPECT_EQ(main->idleSound, nullptr);
  EXPECT_FALSE(Playing("subidle"));
  EXPECT_TRUE(main->IsActivatable());
}

// He walked into the pond: a game saved aboard, in place as a game over saves it (tests the
// continue alone), comes back with him on foot at his entry and the sub parked at its dock,
// ready to board, remembering that he used it.
TEST_F(KitBayouShrimpSub, AGameSavedAboardComesBackWithTheSubParkedAndUsed) {
  Board();
  if (HasFatalFailure()) return;
  Press(0, 128, 0);
  ASSERT_TRUE(kit.Step(30));
  Press(0);
  EXPECT_NE(kit.SavedVariables(*sub).find("State = 1;"), std::string::npos) << kit.SavedVariables(*sub);
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  Find();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_TRUE(main->TaddoHasUsed);
  bool answer = false;
  main->HandleMessage(nullptr, ShrimpSubMain::kMessageHasUsed, &answer);
  EXPECT_TRUE(answer);
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(main->state, ShrimpSubMain::kStateParked);
  EXPECT_NEAR(sub->GetWorldPosition().x, 4.0f, 1e-3f);
  EXPECT_NE(kit.SavedVariables(*sub).find("TaddoHasUsed = 1;"), std::string::npos);
}

}  // namespace
