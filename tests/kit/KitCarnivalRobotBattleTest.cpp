// The robot battle from our data, the real hero, camera and HUD on the pad: flown in by the
// land of rides' chopper the prelude plays (skipped, as seen before); in the bumper car he
// presses the switch, rams the raised block and flies into the targets until the robot's
// legs fall; he rides the elevator up through the foot door, is flattened by the
// midriff's fist, and in the tent plane shoots down missiles and shoots the head's open
// mouth until it is beaten and the way inside the robot opens. A reload mid-battle starts
// the battle over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/carnival/bumpoff/BumperBlockMain.h"
#include "levels/carnival/bumpoff/BumperCarMain.h"
#include "levels/carnival/bumpoff/BumperSwitchMain.h"
#include "levels/carnival/bumpoff/BumperTargetMain.h"
#include "levels/carnival/bumpoff/VexmoBotHeadMain.h"
#include "levels/carnival/bumpoff/VexmoBotLegsMain.h"
#include "levels/carnival/bumpoff/VexmoBotMidriffMain.h"
#include "objects/CameraManager.h"
#include "objects/Locator.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr std::uint16_t kRobotUseButton = 1u << TaddoMain::kPadAttack;
constexpr char kRobotPrelude[] = "VexmobotPreludeCutscene";

class KitCarnivalRobotBattle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    SaveSlot* slot = kit.CurrentSaveSlot();
    ASSERT_NE(slot, nullptr);
    // Seen before, so it may be skipped.
    slot->MarkCutsceneSeen(kRobotPrelude);
    // by hand: the rides with the prelude seen, for the battle alone; the way in is played in KitCarnivalMainLine.
    ASSERT_TRUE(kit.LoadLevel("carnival", "landorides")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    RideTheChopper();
  }

  // Down the land of rides' walk to the chopper's pad and the use button: the chopper flies
  // him to the arena, where he arrives at "locator_loadFromLandORides".
  void RideTheChopper() {
    auto* walker = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(walker, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return walker->controlEnabled && walker->onGround; }, 60 * 30));
    Critter* pad = kit.FindCritter("activator_chopper");
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(kitcarnival::WalkThrough(kit, *walker, {Vector3(0.0f, 0.0f, 2.0f), pad->GetWorldPosition()}, 60 * 30,
                                         [&] { return ToLower(walker->fields.activatorTarget) == "chopper"; }));
    ASSERT_TRUE(kit.Step(10));
    Press(kRobotUseButton);
    ASSERT_TRUE(kit.Step());
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "bumpercarbumpoff"; }, 60 * 30)) << kit.Error();
    ASSERT_EQ(dynamic_cast<Taddo*>(kit.FindCritter("taddo"))->fields.targetLocation, "loadFromLandORides");
    ASSERT_TRUE(kit.StepUntilLoaded()) << kit.Error();
    Refind();
  }

  void TearDown() override { kit.Shutdown(); }

  // The zone loaded again as the land of rides leaves him, at "locator_loadFromLandORides":
  // the chopper's request made by hand tests the reload alone.
  void ArriveFromTheRides() {
    auto* current = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(current, nullptr);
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
    return AnyScriptOf<T>(critter);
  }

  void Press(std::uint16_t buttons, std::uint8_t trigger = 0) {
    platform::GamePadState state;
    state.buttons = buttons;
    state.rightTrigger = trigger;
    kit.Pad(0, state);
  }

  bool PreludeRunning() const {
    TorvaSceneNode* node = kit.FindNode(kRobotPrelude);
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
    return FormatString("hero at %.2f %.2f %.2f health %d top %s legs %d midriff %d head %d camera %s", at.x, at.y,
                        at.z, hero->health,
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

  BumperCarMain* CarMain() { return FirstScriptOf<BumperCarMain>(kit, "bumpercar"); }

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
    auto* post = Script<BumperSwitchMain>("bumperswitch01");
    ASSERT_NE(post, nullptr);
    // A car left resting against the post presses nothing: from a run-up, tried again if need be.
    const float runUps[] = {-6.0f, -5.0f, -8.0f, -4.5f};
    for (const float z : runUps) {
      if (post->state != SwitchMain::kStateUp) break;
      Press(0);
      ASSERT_TRUE(kit.Step(5));
      PlaceTheCar(Vector3(0.0f, 0.0f, z), Quaternion());
      Press(0, 255);
      kit.StepUntil([&] { return post->state != SwitchMain::kStateUp; }, 150);
      Press(0);
    }
    ASSERT_NE(post->state, SwitchMain::kStateUp)
        << Where() << " block " << block->state << " car radius " << kit.FindCritter("bumpercar")->GetRadius()
        << " car state " << CarMain()->state;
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

  // The prelude plays on arrival; skipped, the robot is let loose all the same.
  void SkipThePrelude() {
    ASSERT_TRUE(kit.StepUntil([&] { return PreludeRunning(); }, 600)) << Where();
    EXPECT_EQ(legs->state, VexmoBotLegsMain::kStateInactive);
    ASSERT_TRUE(kit.Step(30));
    // Skipped with the pad's A: it ends at once.
    Press(1u << 12);
    ASSERT_TRUE(kit.Step(2));
    Press(0);
    ASSERT_TRUE(kit.StepUntil([&] { return !PreludeRunning(); }, 10)) << Where();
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
  EXPECT_FALSE(hero->controlEnabled);
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateAttacking; }, 600)) << Where();
  // The control room shows the villains' reaction, then the hero's camera comes back.
  EXPECT_EQ(CameraName(), "camera_controlroom");
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 240)) << Where();

  const float eighth = 0.38268343f, cosEighth = 0.92387953f;
  FlyIntoTarget("target02", Vector3(0.5f, 0.0f, -0.5f), Quaternion(0.0f, eighth, 0.0f, cosEighth));
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDamaged; }, 240)) << Where();
  EXPECT_EQ(CameraName(), "camera_vexmodamageb");
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateAttacking; }, 600)) << Where();
  EXPECT_FALSE(RegionOn("assdoor"));

  FlyIntoTarget("target03", Vector3(7.5f, 0.0f, -0.5f), Quaternion(0.0f, -eighth, 0.0f, cosEighth));
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDestroyed; }, 240)) << Where();
  EXPECT_EQ(CameraName(), "camera_legsdie");
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDoorOpening; }, 600)) << Where();
  EXPECT_EQ(CameraName(), "camera_vexmofootdoor");
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDefeated; }, 600)) << Where();
  EXPECT_EQ(legs->hitCount, 3);
  EXPECT_TRUE(RegionOn("assdoor"));

  // Through the foot door: the elevator takes him up and he comes out on top.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && hero->fields.vehicle.empty(); }, 60 * 10)) << Where();
  hero->SetWorldPosition(Vector3(0.0f, 0.05f, 21.0f));
  hero->TouchRegions();
  ASSERT_TRUE(kit.Step(5));
  // He walks out of the door's region on the stick.
  platform::GamePadState walk;
  walk.thumbLY = 32000;
  kit.Pad(0, walk);
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_elevator"; }, 120))
      << Where() << " on ground " << hero->onGround << " control " << hero->controlEnabled;
  Press(0);
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit.StepUntil([&] { return !hero->TestFlags(TorvaSceneNode::kFlagHidden); }, 60 * 10)) << Where();
  EXPECT_NEAR(hero->GetWorldPosition().y, 9.5f, 0.6f) << Where();
  EXPECT_NEAR(hero->GetWorldPosition().z, 26.0f, 0.6f) << Where();

  // On the robot the arms swing; the fist flattens him.
  const int32_t healthOnTheRobot = hero->health;
  ASSERT_TRUE(kit.StepUntil([&] { return midriff->state == VexmoBotMidriffMain::kStateAttacking; }, 120)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScript() != nullptr &&
                                         hero->GetScript()->GetClassName() == "taddoflat"; }, 60 * 6))
      << Where();
  EXPECT_EQ(hero->health, healthOnTheRobot - 1) << "the fist costs him a point";
  ASSERT_TRUE(kit.StepUntil([&] { return hero->GetScript() != nullptr &&
                                         hero->GetScript()->GetClassName() == "taddomain"; }, 60 * 8))
      << Where();

  // He walks off the robot's front edge: the head gets ready.
  platform::GamePadState back;
  back.thumbLY = -32000;
  kit.Pad(0, back);
  ASSERT_TRUE(kit.StepUntil([&] { return head->state == VexmoBotHeadMain::kStateWaiting; }, 60 * 4)) << Where();
  Press(0);
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->GetWorldPosition().y < 1.0f; }, 60 * 4)) << Where();

  // Onto the tent plane's pad and away: the head loads its missiles and attacks.
  Critter* pad = kit.FindCritter("activator_tentplane");
  ASSERT_NE(pad, nullptr);
  hero->SetWorldPosition(pad->GetWorldPosition());
  ASSERT_TRUE(kit.StepUntil([&] { return hero->onGround && hero->fields.activatorTarget == "tentplane"; }, 240))
      << Where() << " pad target " << hero->fields.activatorTarget;
  for (int attempt = 0; attempt < 3 && head->state != VexmoBotHeadMain::kStateLoading; ++attempt) {
    ASSERT_TRUE(kit.Step(30));
    Press(kRobotUseButton);
    ASSERT_TRUE(kit.Step(2));
    Press(0);
    kit.StepUntil([&] { return head->state == VexmoBotHeadMain::kStateLoading; }, 30);
  }
  ASSERT_EQ(head->state, VexmoBotHeadMain::kStateLoading)
      << Where() << " pad target " << hero->fields.activatorTarget << " on ground " << hero->onGround;
  EXPECT_EQ(CameraName(), "camera_missleload");
  ASSERT_TRUE(kit.StepUntil([&] { return head->state == VexmoBotHeadMain::kStateAttacking; }, 600)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return hero->fields.vehicle == "tentplane"; }, 240)) << Where();

  // In the air: the plane is held level in line with the head's mouth, far enough off that
  // the missiles homing on it come along the line of fire; he fires at them and into the
  // mouth while it gapes, until the head is beaten.
  Critter* plane = kit.FindCritter("tentplane");
  ASSERT_NE(plane, nullptr);
  Critter* headNode = kit.FindCritter("vexmobothead");
  ASSERT_NE(headNode, nullptr);
  EXPECT_EQ(headNode->health, 3);
  bool sawMissile = false;
  bool sawDamage = false;
  for (int frame = 0; frame < 60 * 120 && head->state != VexmoBotHeadMain::kStateDefeated; ++frame) {
    plane->SetWorldPosition(Vector3(0.0f, 17.5f, -10.0f));
    plane->SetRotation(Quaternion());
    if (head->state == VexmoBotHeadMain::kStateDamaged) sawDamage = true;
    Press(head->state == VexmoBotHeadMain::kStateAttacking ? kRobotUseButton : 0);
    ASSERT_TRUE(kit.Step()) << kit.Error();
    if (kit.FindCritter("clownmissile") != nullptr) sawMissile = true;
    ASSERT_GT(hero->health, 0) << Where();
  }
  Press(0);
  EXPECT_TRUE(sawMissile);
  EXPECT_TRUE(sawDamage);
  ASSERT_EQ(head->state, VexmoBotHeadMain::kStateDefeated) << Where() << " head health " << headNode->health;
  EXPECT_EQ(headNode->health, 0);
  EXPECT_TRUE(RegionOn("areaLoad_insideVexmobot"));

  // Let go, the plane flies on along its line into the box before the head's face: he
  // leaves the plane there and the arena with it, and arrives inside the robot on foot.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 60 * 10)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "insidevexmobot"; }, 60 * 20))
      << Where() << " plane at " << plane->GetWorldPosition().z << " top "
      << (plane->GetScript() != nullptr ? plane->GetScript()->GetClassName() : "-");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  auto* inside = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->fields.targetLocation, "loadFromBumpercarBumpoff");
  EXPECT_TRUE(inside->fields.vehicle.empty());
  Locator* arrival = kit.FindLocator("locator_loadFromBumpercarBumpoff");
  ASSERT_NE(arrival, nullptr);
  EXPECT_LT((inside->GetWorldPosition() - arrival->location).LengthSquared(), 0.09f);
  ASSERT_TRUE(kit.StepUntil([&] { return inside->controlEnabled && inside->onGround; }, 600));
  EXPECT_FALSE(inside->TestFlags(TorvaSceneNode::kFlagHidden));

  // His camera faces the brain and looks ahead, not steeply down at his feet, before he
  // moves and a step on toward it on the stick.
  ASSERT_TRUE(kit.Step(30));
  auto view = [&](float& down, float& toward) {
    const Vector3 f = kit.CurrentCamera()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    down = std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    const Vector3 to = kit.FindCritter("mainbrain")->GetWorldPosition() - inside->GetWorldPosition();
    toward = (f.x * to.x + f.z * to.z) / std::max(std::hypot(f.x, f.z) * std::hypot(to.x, to.z), 1e-6f);
  };
  float down = 0.0f;
  float toward = 0.0f;
  view(down, toward);
  EXPECT_LT(down, 20.0f) << "degrees below the horizon on arrival";
  EXPECT_GT(toward, 0.8f);
  platform::GamePadState ahead;
  ahead.thumbLY = 32000;
  kit.Pad(0, ahead);
  ASSERT_TRUE(kit.StepUntil([&] { return inside->GetWorldPosition().z > arrival->location.z + 0.6f; }, 240));
  Press(0);
  ASSERT_TRUE(kit.Step(60));
  view(down, toward);
  EXPECT_LT(down, 20.0f) << "degrees below the horizon";
  EXPECT_GT(toward, 0.8f);
}

TEST_F(KitCarnivalRobotBattle, AReloadMidBattleStartsItOver) {
  SkipThePrelude();
  FlyIntoTarget("target01", Vector3(4.0f, 0.0f, -2.0f), Quaternion());
  ASSERT_TRUE(kit.StepUntil([&] { return legs->hitCount == 1; }, 240)) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateAttacking; }, 600)) << Where();

  // Back into the zone as from the rides: nothing of the battle was kept.
  ArriveFromTheRides();
  auto* board = Script<BumperTargetMain>("target01");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->state, BumperTargetMain::kStateReady);
  EXPECT_EQ(legs->hitCount, 0);
  EXPECT_EQ(head->state, VexmoBotHeadMain::kStateInactive);
  EXPECT_FALSE(head->missilesLoaded);
  EXPECT_FALSE(RegionOn("assdoor"));
  EXPECT_FALSE(RegionOn("areaLoad_insideVexmobot"));
  // The legs start over, stomping again once the prelude has had its turn.
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateAttacking; }, 60 * 120)) << Where();
  FlyIntoTarget("target01", Vector3(4.0f, 0.0f, -2.0f), Quaternion());
  ASSERT_TRUE(kit.StepUntil([&] { return legs->state == VexmoBotLegsMain::kStateDamaged; }, 240)) << Where();
  EXPECT_EQ(CameraName(), "camera_vexmodamagea") << "the first blow again";
}

}  // namespace
