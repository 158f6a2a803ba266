#pragma once

// The manor's doll-boss arena played by the pad for its journeys: a new game in the captain's
// room, Dolly's mission, the way through the secret passage into the arena, the prelude to the
// battle's start, and three rides on the red train into the doll until her destruction ends
// the battle. A fixture derives from DollArenaWalk, which owns the kit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/boltroidbattle/DollyBossMain.h"
#include "levels/manorhouse/boltroidbattle/TrainMain.h"
#include "levels/manorhouse/boltroidbattle/TrainSwitchMain.h"
#include "levels/manorhouse/captainsroom/CaptainBrusqueMain.h"
#include "levels/manorhouse/captainsroom/DollyMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace kitmanor {

class DollArenaWalk {
 protected:
  static constexpr const char* kPads[3] = {"activator_trainswitcha", "activator_trainswitchb",
                                           "activator_trainswitchc"};
  static constexpr const char* kSwitches[3] = {"trainSwitchA", "trainSwitchB", "trainSwitchC"};

  // A new game; by hand: the room alone; the way in, up from the tumbler room, is played in
  // KitManorHouse.
  void StartInTheCaptainsRoom() {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    ASSERT_TRUE(kit.LoadLevel("manorhouse", "captainsroom")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }


  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }
  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *hero, points, limit, done);
  }
  // Steers at the point, slowing as he nears it, until `done` holds; the stick let go then.
  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) {
        kit.Pad(0, platform::GamePadState{});
        return true;
      }
      const Vector3 d = point - hero->GetWorldPosition();
      const float scale = std::clamp(std::hypot(d.x, d.z) / 0.3f, 0.25f, 1.0f);
      platform::GamePadState state = kitcarnival::StickToward(kit, *hero, point);
      state.thumbLX = static_cast<std::int16_t>(state.thumbLX * scale);
      state.thumbLY = static_cast<std::int16_t>(state.thumbLY * scale);
      kit.Pad(0, state);
      if (!kit.Step()) return false;
    }
    kit.Pad(0, platform::GamePadState{});
    return done();
  }
  CutsceneDriver* Scene() const {
    auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
    return actor != nullptr ? actor->GetDriver() : nullptr;
  }
  std::string SceneClass() const {
    CutsceneDriver* scene = Scene();
    return scene != nullptr ? scene->GetClassName() : "";
  }
  static std::string CameraName() {
    CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : "";
  }
  bool Flag(int32_t ask) const { return ManorHouseLevelMain::Ask(ask); }
  bool Hidden(const char* name) const {
    const Critter* critter = kit.FindCritter(name);
    return critter == nullptr || critter->TestFlags(TorvaSceneNode::kFlagHidden);
  }
  int32_t DoorState(const char* name) const {
    const Critter* door = kit.FindCritter(name);
    auto* script = door != nullptr ? dynamic_cast<BasicDoorMain*>(door->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }
  // Walks in from the arrival until the mission scene runs.
  void WalkIntoTheMission() {
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 0.6f)}, [&] { return SceneClass() == "dollgivesmissioncutscene"; }))
        << hero->GetWorldPosition().z;
  }
  // What the mission's end leaves, watched or skipped.
  void ExpectTheMissionGiven() {
    ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 20));
    EXPECT_NEAR(hero->GetWorldPosition().z, 0.2f, 0.05f);
    EXPECT_TRUE(hero->onGround);
    EXPECT_FALSE(Hidden("dolly"));
    EXPECT_FALSE(Hidden("poodle"));
    EXPECT_FALSE(Hidden("activator_captainBrusque"));
    EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskSecondFloorUnlocked));
    auto* dolly = dynamic_cast<DollyMain*>(kit.FindCritter("dolly")->GetScript());
    ASSERT_NE(dolly, nullptr);
    EXPECT_TRUE(dolly->missionGiven);
    ASSERT_TRUE(kit.StepUntil([&] { return DoorState("passageEnter") == BasicDoorMain::kStateOpen; }, 60 * 5));
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
  }

  // Onto the captain's pad, stood still, and the use.
  void UseTheCaptainsPad() {
    const auto onPad = [&] { return !hero->fields.activatorTarget.empty() && hero->fields.activatorTarget.front() != '!'; };
    ASSERT_TRUE(Creep(kit.FindCritter("activator_captainBrusque")->GetWorldPosition(), onPad, 60 * 10))
        << hero->GetWorldPosition().z << " " << hero->fields.activatorTarget;
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
    Press(1u << TaddoMain::kPadAttack);
  }
  int32_t CaptainState() const {
    const Critter* captain = kit.FindCritter("captainbrusque");
    auto* script = captain != nullptr ? dynamic_cast<CaptainBrusqueMain*>(captain->GetScript()) : nullptr;
    return script != nullptr ? script->state : -1;
  }

  // The mission skipped, then by pad through the passage into the arena, the prelude
  // watched to the battle's start.
  void IntoTheBattle() {
  kit.CurrentSaveSlot()->MarkCutsceneSeen("DollGivesMissionCutscene");  // by hand: a save that has seen the scene
  ASSERT_NO_FATAL_FAILURE(WalkIntoTheMission());
  Press(1u << TaddoMain::kPadJump);
  ASSERT_NO_FATAL_FAILURE(ExpectTheMissionGiven());
  ASSERT_TRUE(WalkThrough({Vector3(1.4f, 0.0f, 0.0f), Vector3(5.4f, 0.0f, 0.0f)},
                          [&] { return kit.CurrentZone() != "captainsroom" || kit.FindCritter("taddo") != hero; },
                          60 * 20))
      << DoorState("passageExit");
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "boltroidbattle"; }, 60 * 10)) << kit.CurrentZone();
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  Critter* dollNode = kit.FindCritter("dollyboss");
  ASSERT_NE(dollNode, nullptr);
  auto* doll = dynamic_cast<DollyBossMain*>(dollNode->GetScript());
  ASSERT_NE(doll, nullptr);
  EXPECT_TRUE(Hidden("dollyboss"));
  EXPECT_EQ(DoorState("entryhatch"), BasicDoorMain::kStateOpen);
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 5.2f)}, [&] { return SceneClass() == "dollypreludecutscene"; }, 60 * 10))
      << hero->GetWorldPosition().z;
  EXPECT_TRUE(Hidden("entryhatch"));
  EXPECT_TRUE(Hidden("crashLight01"));
  EXPECT_TRUE(Hidden("dollyboss"));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_dp04"; }, 60 * 10)) << CameraName();
  EXPECT_FALSE(Hidden("dollyboss"));
  ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 20));
  EXPECT_FALSE(Hidden("entryhatch"));
  EXPECT_FALSE(Hidden("crashLight01"));
  EXPECT_FALSE(Hidden("dollyboss"));
  EXPECT_EQ(doll->state, DollyBossMain::kStateIdle);
  ASSERT_TRUE(kit.StepUntil([&] { return DoorState("entryhatch") == BasicDoorMain::kStateClosed; }, 60 * 3));
  }

  // From the battle's start, three rides on the red train, from switches A, B and C, into
  // the doll; her destruction plays and the battle ends with him in control.
  void RideThreeTimesIntoTheDoll() {
    auto* doll = dynamic_cast<DollyBossMain*>(kit.FindCritter("dollyboss")->GetScript());
    ASSERT_NE(doll, nullptr);
    Critter* train = kit.FindCritter("train_aa");
    ASSERT_NE(train, nullptr);
    const float stations[3] = {-3.0f, 0.0f, 3.0f};
    const auto onPad = [&] { return !hero->fields.activatorTarget.empty() && hero->fields.activatorTarget.front() != '!'; };
    for (int ride = 0; ride < 3; ++ride) {
      SCOPED_TRACE(ride);
      auto* pulled = dynamic_cast<TrainSwitchMain*>(kit.FindCritter(kSwitches[ride])->GetScript());
      ASSERT_NE(pulled, nullptr);
      ASSERT_TRUE(kit.StepUntil([&] { return pulled->IsActivatable(); }, 60 * 10));
      ASSERT_TRUE(WalkThrough({Vector3(stations[ride], 0.0f, 3.6f)}, {}, 60 * 15))
          << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
      ASSERT_TRUE(Creep(kit.FindCritter(kPads[ride])->GetWorldPosition(), onPad, 60 * 10))
          << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " " << hero->fields.activatorTarget;
      ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
      Press(1u << TaddoMain::kPadAttack);
      ASSERT_TRUE(kit.StepUntil([&] { return !train->TestFlags(TorvaSceneNode::kFlagHidden); }, 60 * 3));
      ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
      // Up onto the deck at the station ahead, and stand still on it.
      const Vector3 deck(stations[ride], 0.0f, 2.4f);
      platform::GamePadState jump = kitcarnival::StickToward(kit, *hero, deck);
      jump.buttons = 1u << TaddoMain::kPadJump;
      kit.Pad(0, jump);
      ASSERT_TRUE(kit.Step());
      ASSERT_TRUE(Creep(deck, [&] { return hero->onGround && hero->onPlatform; }, 60 * 2))
          << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().y << " " << hero->GetWorldPosition().z;
      ASSERT_TRUE(kit.StepUntil([&] { return doll->state == DollyBossMain::kStateHit; }, 60 * 8))
          << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z << " health " << hero->health << " armed "
          << dynamic_cast<TrainMain*>(train->GetScript())->crunchArmed << " doll " << doll->state << " level "
          << doll->injuryLevel << " train " << dynamic_cast<TrainMain*>(train->GetScript())->state << " hidden " << Hidden("train_aa");
      EXPECT_TRUE(pulled->used);
      EXPECT_TRUE(Hidden(kPads[ride]));
      EXPECT_FALSE(hero->controlEnabled);
      EXPECT_EQ(CameraName(), "camera_dollydamage" + std::to_string(ride + 1));
      if (ride == 2) break;
      // Two seconds on she is damaged; her damage clip's end gives him back.
      ASSERT_TRUE(kit.StepUntil([&] { return doll->injuryLevel == ride + 1; }, 60 * 3));
      ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && CameraName() == "taddocam"; }, 60 * 5));
    }
    EXPECT_EQ(doll->injuryLevel, 2);
    // The third crash is her last: the destruction plays and the battle ends with him in control.
    ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "dollydestructioncutscene"; }, 60 * 5)) << SceneClass();
    ASSERT_TRUE(kit.StepUntil([&] { return Scene() == nullptr && hero->controlEnabled; }, 60 * 30)) << CameraName();
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 5)) << CameraName();
    EXPECT_TRUE(Hidden("dollyboss"));
    EXPECT_FALSE(Hidden("rewardDollyBoss"));
  }

  GameKit kit;
  Taddo* hero = nullptr;
};

}  // namespace kitmanor
