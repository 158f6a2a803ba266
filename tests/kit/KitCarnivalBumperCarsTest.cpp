// The bump-off arena from our data, the real hero, camera and HUD on the pad: he boards the
// bumper car from its use pad, drives onto the switch that raises the block, rams the
// raised block at speed and is thrown over it into the target, which takes the strike.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/carnival/bumpoff/BumperBlockMain.h"
#include "levels/carnival/bumpoff/BumperCarHud.h"
#include "levels/carnival/bumpoff/BumperCarMain.h"
#include "levels/carnival/bumpoff/BumperSwitchMain.h"
#include "levels/carnival/bumpoff/BumperTargetMain.h"
#include "objects/CameraManager.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoMain.h"

namespace {

constexpr std::uint16_t kBumperUseButton = 1u << TaddoMain::kPadAttack;

class KitCarnivalBumperCars : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the bump-off alone; the way in is played in KitCarnivalMainLine.
    ASSERT_TRUE(kit.LoadLevel("carnival", "bumpercarbumpoff")) << kit.Error();
    Press(0);
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Find();
    if (HasFatalFailure()) return;
    switchMain = Script<BumperSwitchMain>("bumperswitch01");
    blockMain = Script<BumperBlockMain>("bumperblock01");
    targetMain = Script<BumperTargetMain>("target01");
  }

  void Find() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    car = kit.FindCritter("bumpercar");
    ASSERT_NE(car, nullptr);
    carMain = dynamic_cast<BumperCarMain*>(car->GetScriptStack().front());
    ASSERT_NE(carMain, nullptr);
  }

  // Onto the pad and the use button: he sits in the car, the speedometer up.
  void Board() {
    // The zone load's reset put the pad beside the car, 45 degrees off its facing.
    Critter* pad = kit.FindCritter("activator_bumpercar");
    ASSERT_NE(pad, nullptr);
    const Vector3 padAt = pad->GetWorldPosition();
    EXPECT_NEAR(std::hypot(padAt.x - car->GetWorldPosition().x, padAt.z - car->GetWorldPosition().z),
                1.5f * car->GetRadius() * 2.0f, 0.01f)
        << "1.5 of the car's own radii (it halves while empty)";
    ASSERT_TRUE(kit.Step(30));
    // Tests boarding alone: set on the pad rather than walked there from the arrival.
    hero->SetWorldPosition(padAt);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == "bumpercar"; }, 120))
        << "the pad lights for the car: " << hero->fields.activatorTarget;
    Press(kBumperUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->fields.vehicle == "bumpercar"; }, 120));
    EXPECT_EQ(carMain->state, BumperCarMain::kStateIdle);
    ASSERT_NE(carMain->GetHud(), nullptr);
  }

  template <class T>
  T* Script(const std::string& name) {
    Critter* critter = kit.FindCritter(name);
    EXPECT_NE(critter, nullptr) << name;
    return ScriptOf<T>(critter);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    kit.Pad(0, state);
  }

  GameKit kit;
  Taddo* hero = nullptr;
  Critter* car = nullptr;
  BumperCarMain* carMain = nullptr;
  BumperSwitchMain* switchMain = nullptr;
  BumperBlockMain* blockMain = nullptr;
  BumperTargetMain* targetMain = nullptr;
};

TEST_F(KitCarnivalBumperCars, HeBoardsDrivesOntoTheSwitchRamsTheRaisedBlockAndStrikesTheTarget) {
  ASSERT_NE(switchMain, nullptr);
  ASSERT_NE(blockMain, nullptr);
  ASSERT_NE(targetMain, nullptr);
  EXPECT_EQ(ToLower(carMain->activatorName), "activator_bumpercar") << "the pad linked itself at the load";
  EXPECT_EQ(blockMain->state, BasicDoorMain::kStateClosed);

  Board();
  if (HasFatalFailure()) return;

  // Full throttle straight ahead onto the switch: it goes down and the block rises.
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil([&] { return switchMain->state != SwitchMain::kStateUp; }, 240))
      << car->GetWorldPosition().z;
  EXPECT_GT(carMain->GetHud()->speed, 0.0f);
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return blockMain->state == BasicDoorMain::kStateOpen; }, 240));

  // Lined up south of the block, full throttle into it: he flies out over it.
  car->SetWorldPosition(Vector3(4.0f, 0.0f, -2.0f));
  car->SetRotation(Quaternion());
  carMain->heading = Quaternion();
  car->velocity = Vector3();
  ASSERT_TRUE(kit.Step());
  Press(0, 255);
  ASSERT_TRUE(kit.StepUntil([&] { return carMain->state == BumperCarMain::kStateCrashForward; }, 240))
      << car->GetWorldPosition().z << " state " << carMain->state;
  Press(0);
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_TRUE(targetMain->armed);
  ASSERT_TRUE(kit.StepUntil([&] { return targetMain->state == BumperTargetMain::kStateStruck; }, 240))
      << "hero at " << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().y << " "
      << hero->GetWorldPosition().z;

  // He lands and gets his control back; the car, turned around, waits empty.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && carMain->state == BumperCarMain::kStateEmpty; }, 900));
  EXPECT_FALSE(targetMain->armed);
  EXPECT_EQ(carMain->GetHud(), nullptr);
}

// He walked into the arena: a game saved in the car, in place as a game over saves it
// (tests the continue alone), continues with him on foot and the car empty, and he boards
// and drives it again.
TEST_F(KitCarnivalBumperCars, AGameSavedInTheCarContinuesOnFootWithTheCarReadyToBoard) {
  Board();
  if (HasFatalFailure()) return;
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  Find();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
  EXPECT_TRUE(hero->fields.vehicle.empty());
  EXPECT_EQ(carMain->state, BumperCarMain::kStateEmpty);
  EXPECT_EQ(carMain->GetHud(), nullptr);
  Board();
  if (HasFatalFailure()) return;
  // The trigger drives the car, and him with it.
  const Vector3 from = car->GetWorldPosition();
  Press(0, 255);
  ASSERT_TRUE(kit.Step(30));
  Press(0);
  EXPECT_EQ(carMain->state, BumperCarMain::kStateDriving);
  EXPECT_GT(std::hypot(car->GetWorldPosition().x - from.x, car->GetWorldPosition().z - from.z), 0.3f);
  EXPECT_NEAR(hero->GetWorldPosition().x, car->GetWorldPosition().x, 1e-3f);
  EXPECT_NEAR(hero->GetWorldPosition().z, car->GetWorldPosition().z, 1e-3f);
}

}  // namespace
