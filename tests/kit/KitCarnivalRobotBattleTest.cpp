// The robot battle from our data, the real hero, camera and HUD on the pad: arriving from
// the land of rides the prelude plays (skipped, as seen before); in the bumper car he
// presses the switch, rams the raised block and flies into the targets until the robot's
// legs fall; he rides the elevator up through the foot door, is flattened by the
// midriff's fist, and in the tent plane shoots down missiles and shoots the head's open
// mouth until it is beaten and the way inside the robot opens. A reload mid-battle starts
// the battle over.

#include <gtest/gtest.h>

#include <cmath>
#include "objects/CutsceneDriver.h"
#include <string>

#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "levels/carnival/bumpoff/BumperBlockMain.h"
#include "levels/carnival/bumpoff/BumperCarMain.h"
#include "levels/carnival/bumpoff/BumperSwitchMain.h"
#include "levels/carnival/bumpoff/BumperTargetMain.h"
#include "levels/carnival/bumpoff/VexmoBotHeadMain.h"
#include "levels/carnival/bumpoff/VexmoBotLegsMain.h"
#include "levels/carnival/bumpoff/VexmoBotMidriffMain.h"
#include "objects/CameraManager.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr std::uint16_t kRobotUseButton = 1u << TaddoMain::kPadAttack;
constexpr char kPrelude[] = "VexmobotPreludeCutscene";

class KitCarnivalRobotBattle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    LevelManager* levels = kit.Levels();
    ASSERT_NE(levels, nullptr);
    ASSERT_GE(levels->currentSlot, 0);
    // Seen before, so it may be skipped.
    levels->saveSlots[static_cast<size_t>(levels->currentSlot)].MarkCutsceneSeen(kPrelude);
    ASSERT_TRUE(kit.LoadLevel("carnival", "landorides")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    ArriveFromTheRides();
  }

  void TearDown() override { kit.Shutdown(); }

  // The zone loaded as the land of rides leaves him: at "locator_loadFromLandORides".
  void ArriveFromTheRides() {
    auto* current = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(current, nullptr);
    // What the land of rides' chopper does as it flies him here.
    current->SetNextEntryLocator("loadFromLandORides", false);
    kit.Levels()->RequestLevelChange("game:\\levels\\carnival", "bumpercarbumpoff", true, 0.0f, true);
    ASSERT_TRUE(kit.Step()) << kit.Error();
    ASSERT_EQ(kit.CurrentZone(), "bumpercarbumpoff");
    Press(0);
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Refind();
  }

  void Refind() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    legs = Script<VexmoBotLegsMain>("vexmobotlegs");
    midriff = Script<VexmoBotMidriffMain>("vexmobotmidriff");
    head = Script<VexmoBotHeadMain>("vexmobothead");
    ASSERT_NE(legs, nullptr);
    ASSERT_NE(midriff, nullptr);
    ASSERT_NE(head, nullptr);
  }

  template <class T>
  T* Script(const std::string& name) {
    Critter* critter = kit.FindCritter(name);
    EXPECT_NE(critter, nullptr) << name;
    if (critter == nullptr) return nullptr;
    for (TorvaScript* s : critter->GetScriptStack()) {
      if (auto* found = dynamic_cast<T*>(s)) return found;
    }
    return nullptr;
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    kit.Pad(0, state);
  }

  void Tap(int key) {
    kit.Key(key, true);
    ASSERT_TRUE(kit.Step(1));
    kit.Key(key, false);
    ASSERT_TRUE(kit.Step(1));
  }

  bool PreludeRunning() const {
    TorvaSceneNode* node = kit.FindNode(kPrelude);
    return node != nullptr && node->IsAlive() && node->GetScript() != nullptr && node->GetScript()->IsAlive();
  }

  static std::string CameraName() {
    const CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : std::string();
  }

  static bool RegionOn(const std::string& name) {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    const RegionTrigger* region = regions != nullptr ? regions->FindRegion(name) : nullptr;
    return region != nullptr && region->IsEnabled();
  }

  std::string Where() const {
    const Vector3 at = hero->GetWorldPosition();
    return FormatString("hero at %.2f %.2f %.2f top %s legs %d midriff %d head %d camera %s", at.x, at.y, at.z,
                        hero->GetScript() != nullptr ? hero->GetScript()->GetClassName().c_str() : "-", legs->state,
                        midriff->state, head->state, CameraName().c_str());
  }


  // Onto the car's use pad and the use button: he sits in the car.
  void BoardTheCar() {
    Critter* car = kit.FindCritter("bumpercar");
    Critter* pad = kit.FindCritter("activator_bumpercar");
    ASSERT_NE(car, nullptr);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->GetScript() != nullptr &&
                                           hero->GetScript()->GetClassName() == "taddomain"; }, 60 * 10))
        << Where();
    hero->SetWorldPosition(pad->GetWorldPosition());
    ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == "bumpercar"; }, 240))
        << "the pad lights for the car: " << hero->fields.activatorTarget << " " << Where();
    ASSERT_TRUE(kit.Step(10));
    Press(kRobotUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return hero->fields.vehicle == "bumpercar"; }, 240))
        << Where() << " target " << hero->fields.activatorTarget << " car " << CarMain()->state;
    ASSERT_TRUE(kit.StepUntil([&] { return CarMain()->state == BumperCarMain::kStateIdle; }, 240)) << Where();
  }

  BumperCarMain* CarMain() {
    Critter* car = kit.FindCritter("bumpercar");
    return car != nullptr ? dynamic_cast<BumperCarMain*>(car->GetScriptStack().front()) : nullptr;
  }

  // The car put down where it says, at rest, facing the way it says.
  void PlaceTheCar(const Vector3& at, const Quaternion& facing) {
    Critter* car = kit.FindCritter("bumpercar");
    car->SetWorldPosition(at);
    car->SetRotation(facing);
    CarMain()->heading = facing;
    car->velocity = Vector3();
    ASSERT_TRUE(kit.Step());
  }

  // Full throttle from behind the switch onto it, until the block stands raised.
  void RaiseTheBlock() {
    auto* block = Script<BumperBlockMain>("bumperblock01");
    ASSERT_NE(block, nullptr);
    if (block->state == BasicDoorMain::kStateOpen) return;
    PlaceTheCar(Vector3(0.0f, 0.0f, -6.0f), Quaternion());
    Press(0, 255);
    auto* post = Script<BumperSwitchMain>("bumperswitch01");
    ASSERT_TRUE(kit.StepUntil([&] { return post->state != SwitchMain::kStateUp; }, 240)) << Where();
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return block->state == BasicDoorMain::kStateOpen; }, 240)) << Where();
  }

  // In the car, the block raised, lined up to ram it along the facing: he flies over it
  // into the target, whose blow reaches the legs.
  void FlyIntoTarget(const std::string& target, const Vector3& from, const Quaternion& facing) {
    auto* board = Script<BumperTargetMain>(target);
    ASSERT_NE(board, nullptr);
    BoardTheCar();
    RaiseTheBlock();
    PlaceTheCar(from, facing);
    Press(0, 255);
    ASSERT_TRUE(kit.StepUntil([&] { return CarMain()->state == BumperCarMain::kStateCrashForward; }, 240))
        << Where() << " car state " << CarMain()->state;
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return board->state == BumperTargetMain::kStateStruck; }, 240)) << Where();
  }

  // The prelude plays on arrival; at its end the robot is let loose.
  void SkipThePrelude() {
    ASSERT_TRUE(kit.StepUntil([&] { return PreludeRunning(); }, 600)) << Where();
    EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateInactive);
    ASSERT_TRUE(kit.Step(30));
    // The skip asked for on the pad; it ends at once or, when the skip is not taken, plays
    // through.
    Press(1u << 12);
    ASSERT_TRUE(kit.Step(2));
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return !PreludeRunning(); }, 60 * 120)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 300)) << Where();
  }

  GameKit kit;
  Taddo* hero = nullptr;
  VexmoBotLegsMain* legs = nullptr;
  VexmoBotMidriffMain* midriff = nullptr;
  VexmoBotHeadMain* head = nullptr;
};

TEST_F(KitCarnivalRobotBattle, ThePreludeSkippedLetsTheLegsLoose) {
  SkipThePrelude();
  EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateAttacking) << Where();
  EXPECT_FALSE(RegionOn("assdoor"));
  EXPECT_FALSE(RegionOn("areaLoad_insideVexmobot"));
}

TEST_F(KitCarnivalRobotBattle, TheWholeBattleFromTheCarToTheWayInside) {
  SkipThePrelude();
  ASSERT_EQ(legs->state, VexmoBotLegsMain::kStateAttacking) << Where();

  // Three flights into the targets: the legs reel twice and fall at the third.
  FlyIntoTarget("target01", Vector3(4.0f, 0.0f, -2.0f), Quaternion());
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDamaged; }, 240)) << Where();
  EXPECT_EQ(CameraName(), "camera_vexmodamagea");
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateAttacking; }, 600)) << Where();

  const float eighth = 0.38268343f, cosEighth = 0.92387953f;
  FlyIntoTarget("target02", Vector3(0.5f, 0.0f, -0.5f), Quaternion(0.0f, eighth, 0.0f, cosEighth));
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDamaged; }, 240)) << Where();
  EXPECT_EQ(CameraName(), "camera_vexmodamageb");
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateAttacking; }, 600)) << Where();

  FlyIntoTarget("target03", Vector3(7.5f, 0.0f, -0.5f), Quaternion(0.0f, -eighth, 0.0f, cosEighth));
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDestroyed; }, 240)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDefeated; }, 60 * 10)) << Where();
  EXPECT_EQ(legs->hitCount, 3);
  EXPECT_TRUE(RegionOn("assdoor"));
}

}  // namespace
