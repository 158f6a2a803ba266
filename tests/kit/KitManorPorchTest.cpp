// The manor's front porch from our data in a new game, with the real hero by pad: the
// manor's chapter starts on the porch with the arrival scene, watched or skipped by pad A
// (without a jump); then by pad towards the hound, who growls, catches, chews and throws him
// back onto the porch; past her into the tumbler room, over its floors and the ghost bridge
// into the playroom, out of it and back in through the window its leaving opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitCarnivalWalk.h"
#include "kit/KitScripts.h"
#include "levels/manorhouse/frontporch/ChicoryMain.h"
#include "levels/manorhouse/frontporch/PhonographMain.h"
#include "levels/manorhouse/GhostButlers.h"
#include "levels/manorhouse/PathHidden.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/tumblerroom/BellTrophy.h"
#include "levels/manorhouse/tumblerroom/TumblerDoors.h"
#include "levels/manorhouse/tumblerroom/TumblerFloors.h"
#include "levels/manorhouse/tumblerroom/VexmoAppearsTumblerCutscene.h"
#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "platform/VirtualKeys.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "world/AnimationClip.h"
#include "world/AnimationInstance.h"

namespace {

class KitManorPorch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
  }
  void TearDown() override { kit.Shutdown(); }

  // The manor's chapter, which starts on the porch.
  void StartTheChapter(bool seen) {
    // started by hand: the chapter book's manor entry; nothing in play leads to the manor yet
    kit.Levels()->StartChapter("game:\\levels\\manorhouse", "frontporch", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    if (seen) kit.CurrentSaveSlot()->MarkCutsceneSeen("TaddoArrivalFrontPorchCutscene");  // by hand: a save that has seen the scene
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "frontporch" && Hero() != nullptr; }, 1200))
        << kit.Error();
  }
  Taddo* Hero() const { return dynamic_cast<Taddo*>(kit.FindCritter("taddo")); }
  CutsceneDriver* Scene() const {
    Taddo* hero = Hero();
    auto* actor = hero != nullptr ? dynamic_cast<CutsceneAnimationScript*>(hero->GetScript()) : nullptr;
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
  ChicoryMain* Chicory() const { return ScriptOf<ChicoryMain>(kit, "chicory"); }
  void Press(std::uint16_t buttons) { ASSERT_TRUE(kitcarnival::Press(kit, buttons)); }
  bool WalkThrough(const std::vector<Vector3>& points, const std::function<bool()>& done, int limit = 60 * 30) {
    return kitcarnival::WalkThrough(kit, *Hero(), points, limit, done);
  }
  bool InControl() const {
    Taddo* hero = Hero();
    return hero != nullptr && Scene() == nullptr && hero->controlEnabled && hero->onGround;
  }

  // Steers at the point, slowing as he nears it, until `done` holds; the stick let go then.
  bool Creep(const Vector3& point, const std::function<bool()>& done, int limit) {
    return kitcarnival::Creep(kit, *Hero(), point, done, limit);
  }
  // Holds the buttons for a frame and lets go, until `done` holds.
  bool PressUntil(int button, const std::function<bool()>& done, int limit = 60) {
    Press(static_cast<std::uint16_t>(1u << button));
    return kit.StepUntil(done, limit);
  }
  bool OnPad(const char* target) const {
    Taddo* hero = Hero();
    return hero != nullptr && ToLower(hero->fields.activatorTarget) == target;
  }
  // The arrival skipped: the hero on the porch with control.
  void ArriveSkipped() {
    ASSERT_NO_FATAL_FAILURE(StartTheChapter(true));
    ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600));
    Press(1u << TaddoMain::kPadJump);
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
  }
  // The album picked up from the boards.
  void TakeTheAlbum() {
    Taddo* hero = Hero();
    auto* album = dynamic_cast<CarriedObject*>(kit.FindCritter("RecordAlbum"));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(album != nullptr && main != nullptr);
    const Vector3 at = album->GetWorldPosition();
    ASSERT_TRUE(WalkThrough({Vector3(at.x, 0.0f, at.z + 0.5f), at}, [&] { return main->FindPickupTarget() == album; }))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
    ASSERT_TRUE(PressUntil(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == album; }));
  }
  // Onto the phonograph's pad and the record played.
  void PlayTheRecord() {
    ASSERT_TRUE(WalkThrough({Vector3(-1.6f, 0.0f, 1.6f)}, {}));
    ASSERT_TRUE(Creep(kit.FindCritter("activator_phonograph")->GetWorldPosition(), [&] { return OnPad("phonograph"); },
                      60 * 10))
        << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().z << " " << Hero()->fields.activatorTarget;
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60));
    ASSERT_TRUE(PressUntil(TaddoMain::kPadAttack, [&] { return Phonograph()->state == PhonographMain::kStatePlaying; }));
  }
  std::string ClipOfDoll() const {
    auto* doll = dynamic_cast<GatorNode*>(kit.FindCritter("ragdoll01"));
    const AnimationInstanceRef playing = doll != nullptr ? doll->GetAnimation() : AnimationInstanceRef();
    return playing && playing->GetClip() ? ToLower(StripExtension(GetFileName(playing->GetClip()->name))) : "";
  }
  // From the porch's arrival by pad: the album played, past the hound into the tumbler room,
  // Vexmo's head watched there.
  void IntoTheTumblerRoom(bool thirdFloorOpen = false) {
    ASSERT_NO_FATAL_FAILURE(ArriveSkipped());
    // Dolly's thanks opens the third floor, and it waits for both of the manor's puzzles.
    if (thirdFloorOpen) ManorHouseLevelMain::Set(ManorHouseLevelMain::kThirdFloorUnlocked);  // by hand: Dolly's thanks, played in KitManorHouse
    ChicoryMain* chicory = Chicory();
    ASSERT_NE(chicory, nullptr);
    // Empty-handed, the phonograph offers nothing.
    EXPECT_FALSE(Phonograph()->IsActivatable());
    ASSERT_NO_FATAL_FAILURE(TakeTheAlbum());
    ASSERT_NO_FATAL_FAILURE(PlayTheRecord());
    EXPECT_EQ(Hero()->carriedObject.Get(), nullptr);
    EXPECT_NE(kit.FindCritter("RecordOnPlayer"), nullptr);
    EXPECT_EQ(chicory->state, ChicoryMain::kStateAttackDoll);
    EXPECT_EQ(ClipOfDoll(), "ragdoll01_chicorysingledollattack");
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 3));
    bool caught = false;
    ASSERT_TRUE(WalkThrough({Vector3(-0.9f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, -1.2f), Vector3(-0.2f, 0.0f, -2.3f),
                             Vector3(0.0f, 0.0f, -4.05f)},
                            [&] {
                              // Looked up each frame: she goes with the porch.
                              const ChicoryMain* hound = Chicory();
                              caught = caught || (hound != nullptr && hound->state == ChicoryMain::kStateChewing);
                              return kit.CurrentZone() != "frontporch";
                            },
                            60 * 12))
        << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().z << " state "
        << (Chicory() != nullptr ? Chicory()->state : -1);
    EXPECT_FALSE(caught);
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "tumblerroom" && Hero() != nullptr; }, 60 * 20))
        << kit.CurrentZone();
    // The first visit shows Vexmo's head.
    ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "vexmoappearstumblercutscene"; }, 600)) << CameraName();
    ASSERT_NE(dynamic_cast<VexmoAppearsTumblerCutscene*>(Scene()), nullptr);
    bool headShown = false;
    ASSERT_TRUE(kit.StepUntil(
        [&] {
          // Looked up each frame: the scene is gone once it ends.
          const auto* scene = dynamic_cast<VexmoAppearsTumblerCutscene*>(Scene());
          const TorvaSceneNode* head = scene != nullptr ? scene->headNode.Get() : nullptr;
          if (head != nullptr) headShown = headShown || !head->TestFlags(TorvaSceneNode::kFlagHidden);
          return InControl();
        },
        60 * 30));
    EXPECT_TRUE(headShown);
    EXPECT_NEAR(Hero()->GetWorldPosition().z, 18.6f, 0.2f);
  }
  // How many of his "pinA".."pinC" and "hair" meshes are drawn.
  int PinsAndHairShown() const {
    Taddo* hero = Hero();
    const ModelHandle& model = hero->GetModel();
    if (!model) return -1;
    int shown = 0;
    for (const GatorMeshName& entry : model->GetMeshNames()) {
      const std::string name = ToLower(entry.name);
      if (name != "pina" && name != "pinb" && name != "pinc" && name != "hair") continue;
      if (entry.mesh < hero->GetMeshVisibility().size() && hero->GetMeshVisibility()[entry.mesh]) ++shown;
    }
    return shown;
  }
  // Onto the switch until it is down, then off it until it is up again: one turn of its floor.
  void PressSwitch(const char* name, const Vector3& away) {
    auto* button = ScriptOf<TumblerRoomSwitchMain>(kit, name);
    ASSERT_NE(button, nullptr);
    const Vector3 at = button->GetNode()->GetWorldPosition();
    ASSERT_TRUE(Creep(at, [&] { return button->state == TumblerRoomSwitchMain::kStatePressed; }, 60 * 6))
        << name << " " << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().z;
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->controlEnabled && CameraName() == "taddocam"; }, 60 * 4)) << name;
    ASSERT_TRUE(Creep(away, [&] { return button->state == TumblerRoomSwitchMain::kStateUp; }, 60 * 4)) << name;
  }
  // Each press turns the floor by an eighth; lined up is along the shaft (half or whole turns).
  void LineUp(const char* floorName, const char* switchName, const Vector3& away) {
    auto* floor = ScriptOf<TumblerRoomFloorMain>(kit, floorName);
    ASSERT_NE(floor, nullptr);
    for (int press = 0; press < 8 && floor->index != 3 && floor->index != 7; ++press) {
      ASSERT_TRUE(kit.StepUntil([&] { return floor->state == TumblerRoomFloorMain::kStateIdle; }, 60 * 4));
      ASSERT_NO_FATAL_FAILURE(PressSwitch(switchName, away));
      ASSERT_TRUE(kit.StepUntil([&] { return floor->state == TumblerRoomFloorMain::kStateIdle; }, 60 * 4));
    }
    EXPECT_TRUE(floor->index == 3 || floor->index == 7) << floorName << " " << floor->index;
  }
  // In the tumbler room by pad: two floors lined up, the cord pulled before the bell, the bell
  // hung, the cord pulled again and the butler down the stairs.
  void FloorsBellAndCord() {
    const Vector3 landing(0.3f, -2.0f, 18.4f);
    ASSERT_NO_FATAL_FAILURE(LineUp("FloorB", "SwitchB", landing));
    ASSERT_NO_FATAL_FAILURE(LineUp("FloorC", "SwitchC", landing));
    // Up the shaft over the three planks to the third floor.
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, -2.0f, 16.0f), Vector3(0.0f, -2.0f, 12.8f), Vector3(0.0f, -1.0f, 10.4f),
                             Vector3(0.0f, -1.0f, 7.0f), Vector3(0.0f, 0.0f, 4.4f), Vector3(0.0f, 0.0f, 1.2f)},
                            {}, 60 * 40))
        << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " " << Hero()->GetWorldPosition().z;
    EXPECT_NEAR(Hero()->GetWorldPosition().y, 0.0f, 0.05f);
    // The cord first: without the bell it only clanks.
    ASSERT_TRUE(Creep(kit.FindCritter("activator_pullcord")->GetWorldPosition(), [&] { return OnPad("pullcord"); }, 60 * 10))
        << Hero()->fields.activatorTarget;
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60));
    auto* cord = ScriptOf<PullCordMain>(kit, "pullcord");
    ASSERT_NE(cord, nullptr);
    ASSERT_TRUE(PressUntil(TaddoMain::kPadAttack, [&] { return cord->state == PullCordMain::kStatePulled; }));
    ASSERT_TRUE(kit.StepUntil([&] { return cord->state == PullCordMain::kStateReady && InControl(); }, 60 * 5));
    EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskButlerSummoned));
    // The trophy onto his head and to the hanger.
    Taddo* hero = Hero();
    auto* trophy = dynamic_cast<CarriedObject*>(kit.FindCritter("belltrophy"));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(trophy != nullptr && main != nullptr);
    ASSERT_TRUE(WalkThrough({Vector3(-1.2f, 0.0f, -0.2f), trophy->GetWorldPosition()},
                            [&] { return main->FindPickupTarget() == trophy; }))
        << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
    EXPECT_EQ(PinsAndHairShown(), 4);
    ASSERT_TRUE(PressUntil(TaddoMain::kPadPickup, [&] { return hero->carriedObject.Get() == trophy; }));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 3));
    // On his head the trophy hides the pins in his cap and his hair.
    EXPECT_EQ(PinsAndHairShown(), 0);
    ASSERT_TRUE(Creep(kit.FindCritter("activator_bellhanger")->GetWorldPosition(), [&] { return OnPad("bellc"); }, 60 * 10))
        << hero->fields.activatorTarget << " " << hero->GetWorldPosition().x << " " << hero->GetWorldPosition().z;
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
    ASSERT_TRUE(PressUntil(TaddoMain::kPadAttack, [&] { return CameraName() == "camera_bellhang"; }));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl() && CameraName() == "taddocam"; }, 60 * 5));
    auto* hung = ScriptOf<BellTrophyHungMain>(kit, "BellTrophyHung");
    ASSERT_NE(hung, nullptr);
    EXPECT_EQ(hung->state, BellTrophyHungMain::kStateShown);
    EXPECT_EQ(kit.FindCritter("belltrophy"), nullptr);
    EXPECT_EQ(PinsAndHairShown(), 4);
    // Now the cord rings the bell and the butler comes down the stairs.
    ASSERT_TRUE(Creep(kit.FindCritter("activator_pullcord")->GetWorldPosition(), [&] { return OnPad("pullcord"); }, 60 * 10))
        << hero->fields.activatorTarget;
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
    ASSERT_TRUE(PressUntil(TaddoMain::kPadAttack, [&] { return cord->state == PullCordMain::kStatePulled; }));
    auto* butler = ScriptOf<ButlerTumblerRoomMain>(kit, "ButlerTumblerRoom");
    ASSERT_NE(butler, nullptr);
    ASSERT_TRUE(kit.StepUntil([&] { return butler->state == ButlerTumblerRoomMain::kStateDownstairs; }, 60 * 3));
    EXPECT_EQ(CameraName(), "camera_butlerdownstairs");
    EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskButlerSummoned));
    ASSERT_TRUE(kit.StepUntil([&] { return butler->state == ButlerTumblerRoomMain::kStateFirstFloor && InControl(); },
                              60 * 10));
    EXPECT_EQ(CameraName(), "taddocam");
    EXPECT_FALSE(cord->IsActivatable() && ScriptOf<TorvaScript>(kit, "activator_pullcord") != nullptr &&
                 !kit.FindCritter("activator_pullcord")->TestFlags(TorvaSceneNode::kFlagHidden));
  }
  // Dolly's thanks given: the floors lined up, up the shaft, and across the ghost bridge beside
  // the walking butler onto the far landing.
  void AcrossTheGhostBridge() {
    auto* butler = ScriptOf<ButlerTumblerRoomMain>(kit, "ButlerTumblerRoom");
    ASSERT_NE(butler, nullptr);
    EXPECT_EQ(butler->state, ButlerTumblerRoomMain::kStateThirdFloor);
    auto* bridge = dynamic_cast<PathHidden*>(kit.FindCritter("ghostBridge"));
    ASSERT_NE(bridge, nullptr);
    const Vector3 landing(0.3f, -2.0f, 18.4f);
    ASSERT_NO_FATAL_FAILURE(LineUp("FloorB", "SwitchB", landing));
    ASSERT_NO_FATAL_FAILURE(LineUp("FloorC", "SwitchC", landing));
    // Far from the butler the bridge shows round him but is no floor.
    EXPECT_TRUE(bridge->revealed);
    EXPECT_FALSE(bridge->IsCollisionEnabled());
    ASSERT_TRUE(WalkThrough({Vector3(0.0f, -2.0f, 16.0f), Vector3(0.0f, -2.0f, 12.8f), Vector3(0.0f, -1.0f, 10.4f),
                             Vector3(0.0f, -1.0f, 7.0f), Vector3(0.0f, 0.0f, 4.4f), Vector3(0.4f, 0.0f, 1.0f),
                             Vector3(0.4f, 0.0f, -0.6f)},
                            {}, 60 * 40))
        << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " " << Hero()->GetWorldPosition().z;
    // Into the start region: he sets off across the gap, and the hero keeps beside him.
    ASSERT_TRUE(Creep(Vector3(0.0f, 0.0f, -0.8f), [&] { return butler->state == ButlerTumblerRoomMain::kStateGhostWalk; },
                      60 * 5));
    Taddo* hero = Hero();
    float lowest = hero->GetWorldPosition().y;
    bool alwaysSolidOverTheGap = true;
    for (int frame = 0; frame < 60 * 20 && hero->GetWorldPosition().z > -7.7f; ++frame) {
      const Vector3 at = butler->GetNode()->GetWorldPosition();
      kit.Pad(0, kitcarnival::StickToward(kit, *hero, Vector3(at.x, 0.0f, at.z + 0.4f)));
      ASSERT_TRUE(kit.Step());
      const Vector3 me = hero->GetWorldPosition();
      lowest = std::min(lowest, me.y);
      if (me.z < -1.6f && me.z > -7.4f) alwaysSolidOverTheGap = alwaysSolidOverTheGap && bridge->IsCollisionEnabled();
      if (me.y < -1.0f) break;
    }
    kit.Pad(0, platform::GamePadState{});
    EXPECT_LT(hero->GetWorldPosition().z, -7.6f);
    EXPECT_GT(lowest, -0.1f);
    EXPECT_TRUE(alwaysSolidOverTheGap);
  }
  // Into the zone by its way in, arrived with control.
  void ArriveIn(const char* zone) {
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == zone && Hero() != nullptr; }, 60 * 20)) << kit.CurrentZone();
    ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5)) << zone;
  }
  PhonographMain* Phonograph() const { return ScriptOf<PhonographMain>(kit, "phonograph"); }

  GameKit kit;
};

TEST_F(KitManorPorch, TheChapterStartsOnThePorchWithTheArrivalSceneWatchedToItsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartTheChapter(false));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600)) << CameraName();
  std::vector<std::string> shots;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const std::string shot = CameraName();
        if (shot.rfind("camera_", 0) == 0 && (shots.empty() || shots.back() != shot)) shots.push_back(shot);
        return InControl();
      },
      60 * 20));
  // The last shot hands over to the hero's camera in the same frame.
  EXPECT_EQ(shots, (std::vector<std::string>{"camera_01", "camera_01b"}));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "taddocam"; }, 60 * 3)) << CameraName();
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 2.4f, 0.05f);
  ASSERT_NE(Chicory(), nullptr);
  EXPECT_EQ(Chicory()->state, ChicoryMain::kStateAwake);
}

TEST_F(KitManorPorch, ASeenArrivalIsSkippedByPadAWithoutAJump) {
  ASSERT_NO_FATAL_FAILURE(StartTheChapter(true));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600)) << CameraName();
  ASSERT_TRUE(kit.Step(10));
  Press(1u << TaddoMain::kPadJump);
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
  EXPECT_EQ(CameraName(), "taddocam");
  // No jump came of the skip's press.
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_TRUE(kit.Step());
    EXPECT_TRUE(Hero()->onGround) << frame;
  }
}

TEST_F(KitManorPorch, WalkingUpToTheHoundShesCaughtChewedAndThrownBackOntoThePorch) {
  ASSERT_NO_FATAL_FAILURE(StartTheChapter(true));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "taddoarrivalfrontporchcutscene"; }, 600));
  Press(1u << TaddoMain::kPadJump);
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
  ChicoryMain* chicory = Chicory();
  ASSERT_NE(chicory, nullptr);
  // By the keyboard this time: away from his camera, at the hound.
  bool growled = false;
  kit.Key('S', true);
  const bool caught = kit.StepUntil(
      [&] {
        growled = growled || !chicory->growlArmed;
        return chicory->state == ChicoryMain::kStateChewing;
      },
      60 * 10);
  kit.Key('S', false);
  ASSERT_TRUE(caught) << Hero()->GetWorldPosition().z;
  EXPECT_TRUE(growled);
  EXPECT_EQ(CameraName(), "camera_taddocaught");
  EXPECT_NE(dynamic_cast<TaddoGettingChewed*>(Hero()->GetScript()), nullptr);
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && dynamic_cast<TaddoGettingChewed*>(Hero()->GetScript()) == nullptr; },
                            60 * 10));
  EXPECT_EQ(chicory->biteCount, 1);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 1.4f, 0.1f);
  EXPECT_EQ(CameraName(), "taddocam");
}

}  // namespace

namespace {

TEST_F(KitManorPorch, HePlaysTheAlbumAndSlipsPastWhileSheAttacksTheRagDollIntoTheTumblerRoom) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom());
}

}  // namespace

namespace {

TEST_F(KitManorPorch, InTheTumblerRoomHeLinesTheFloorsUpHangsTheBellAndPullsTheCordForTheButler) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom());
  ASSERT_NO_FATAL_FAILURE(FloorsBellAndCord());
}

TEST_F(KitManorPorch, BackOnThePorchTheHoundSleepsForGoodAndAContinueComesBackToTheSameState) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom());
  ASSERT_NO_FATAL_FAILURE(FloorsBellAndCord());
  // Back down the shaft and out by the passage south: the way out saves.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 1.2f), Vector3(0.0f, 0.0f, 4.4f), Vector3(0.0f, -1.0f, 7.0f),
                           Vector3(0.0f, -1.0f, 10.4f), Vector3(0.0f, -2.0f, 12.8f), Vector3(0.0f, -2.0f, 18.0f),
                           Vector3(0.0f, -2.0f, 21.0f)},
                          [&] { return kit.CurrentZone() != "tumblerroom"; }, 60 * 40))
      << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " " << Hero()->GetWorldPosition().z;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "frontporch" && Hero() != nullptr; }, 60 * 20));
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5));
  ChicoryMain* chicory = Chicory();
  ASSERT_NE(chicory, nullptr);
  EXPECT_EQ(chicory->state, ChicoryMain::kStateAsleep);
  EXPECT_NEAR(chicory->GetNode()->GetWorldPosition().x, 1.6f, 0.01f);
  EXPECT_FALSE(kit.FindCritter("vemmsBananaWall")->IsCollisionEnabled());
  EXPECT_TRUE(kit.FindCritter("chicorySnoozeColl")->IsCollisionEnabled());
  EXPECT_EQ(Phonograph()->state, PhonographMain::kStatePlayed);
  EXPECT_NE(kit.FindCritter("RecordOnPlayer"), nullptr);
  EXPECT_EQ(kit.FindCritter("RecordOnPlayer1"), nullptr);
  EXPECT_EQ(kit.FindCritter("activator_phonograph"), nullptr);
  // Nothing chews him on the way out to the rail.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f)}, {}, 60 * 10));
  EXPECT_EQ(chicory->biteCount, 0);
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts back = kit.StateParts();

  // Continued from the save list: the porch as he came back to it, the manor's flags kept.
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "frontporch");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5));
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f)}, {}, 60 * 10));
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, back.saved);
  EXPECT_EQ(continued.placed, back.placed);
  EXPECT_EQ(Chicory()->state, ChicoryMain::kStateAsleep);
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskButlerSummoned));
}

}  // namespace

namespace {

TEST_F(KitManorPorch, OnceTheThirdFloorIsOpenHeCrossesTheGhostBridgeBesideTheWalkingButler) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom(true));
  ASSERT_NO_FATAL_FAILURE(AcrossTheGhostBridge());
}

TEST_F(KitManorPorch, PastTheGhostBridgeIntoThePlayroomOutByItsPassageAndBackInThroughTheWindowItOpened) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom(true));
  // The window beside the landing is shut: it holds him in the room.
  auto* window = ScriptOf<WindowToPlayroomMain>(kit, "windowToPlayroom");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->state, BasicDoorMain::kStateClosed);
  EXPECT_FALSE(WalkThrough({Vector3(1.5f, -2.0f, 18.8f), Vector3(3.5f, -2.0f, 18.8f)},
                           [&] { return kit.CurrentZone() != "tumblerroom"; }, 60 * 4));
  EXPECT_EQ(kit.CurrentZone(), "tumblerroom");
  EXPECT_LT(Hero()->GetWorldPosition().x, 2.0f);
  // The first way in: over the ghost bridge and north from the far landing.
  ASSERT_NO_FATAL_FAILURE(AcrossTheGhostBridge());
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, -12.3f)},
                          [&] { return kit.CurrentZone() != "tumblerroom"; }, 60 * 10))
      << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " " << Hero()->GetWorldPosition().z;
  ASSERT_NO_FATAL_FAILURE(ArriveIn("playroom"));
  EXPECT_NEAR(Hero()->GetWorldPosition().x, 0.0f, 0.1f);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 3.2f, 0.2f);
  EXPECT_EQ(ActiveVexmoEggCount, 3);
  EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR));
  // Out by the playroom's passage: back on the entry landing beside the window, now open.
  ASSERT_TRUE(WalkThrough({Vector3(-3.4f, 0.0f, 3.3f), Vector3(-3.4f, 0.0f, 6.95f)},
                          [&] { return kit.CurrentZone() != "playroom"; }, 60 * 20))
      << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().z;
  ASSERT_NO_FATAL_FAILURE(ArriveIn("tumblerroom"));
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR));
  EXPECT_NEAR(Hero()->GetWorldPosition().x, 1.5f, 0.1f);
  EXPECT_NEAR(Hero()->GetWorldPosition().y, -2.0f, 0.05f);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 18.8f, 0.1f);
  window = ScriptOf<WindowToPlayroomMain>(kit, "windowToPlayroom");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->state, BasicDoorMain::kStateOpen);
  // The short way back in: through the window.
  ASSERT_TRUE(WalkThrough({Vector3(2.3f, -2.0f, 18.8f), Vector3(3.5f, -2.0f, 18.8f)},
                          [&] { return kit.CurrentZone() != "tumblerroom"; }, 60 * 6))
      << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().z;
  ASSERT_NO_FATAL_FAILURE(ArriveIn("playroom"));
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 3.2f, 0.2f);
}

}  // namespace

namespace {

TEST_F(KitManorPorch, InTheBallroomTheHiddenPathHoldsHimOnlyNearTheBusyButler) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom());
  ASSERT_NO_FATAL_FAILURE(FloorsBellAndCord());
  // Down to the first floor and west through its doorway.
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 1.2f), Vector3(0.0f, 0.0f, 4.4f), Vector3(0.0f, -1.0f, 7.0f),
                           Vector3(0.0f, -1.0f, 10.4f), Vector3(-0.5f, -2.0f, 11.5f), Vector3(-4.4f, -2.0f, 11.5f)},
                          [&] { return kit.CurrentZone() != "tumblerroom"; }, 60 * 40))
      << Hero()->GetWorldPosition().x << " " << Hero()->GetWorldPosition().y << " " << Hero()->GetWorldPosition().z;
  kit.Pad(0, platform::GamePadState{});
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "ballroom" && Hero() != nullptr; }, 60 * 20));
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5));
  auto* butler = ScriptOf<BusyButlerMain>(kit, "busybutler");
  auto* path = dynamic_cast<PathHidden*>(kit.FindCritter("pathHidden01"));
  ASSERT_TRUE(butler != nullptr && path != nullptr);
  // Summoned by the bell, he waits at his start: the path shows round him but, the hero
  // standing back, is no floor yet.
  EXPECT_TRUE(butler->state == BusyButlerMain::kStateWaiting || butler->state == BusyButlerMain::kStateSpitting);
  EXPECT_TRUE(path->revealed);
  EXPECT_FALSE(path->IsCollisionEnabled());
  Taddo* hero = Hero();
  ASSERT_TRUE(Creep(Vector3(0.0f, 0.0f, 1.1f), [&] { return butler->state == BusyButlerMain::kStateWalking; }, 60 * 5));
  float lowest = hero->GetWorldPosition().y;
  bool solidBesideHim = true;
  for (int frame = 0; frame < 60 * 20 && hero->GetWorldPosition().z > -5.3f; ++frame) {
    const Vector3 at = butler->GetNode()->GetWorldPosition();
    kit.Pad(0, kitcarnival::StickToward(kit, *hero, Vector3(at.x, 0.0f, at.z + 0.4f)));
    ASSERT_TRUE(kit.Step());
    const Vector3 me = hero->GetWorldPosition();
    lowest = std::min(lowest, me.y);
    if (me.z < 0.9f && me.z > -4.9f) solidBesideHim = solidBesideHim && path->IsCollisionEnabled();
    if (me.y < -1.0f) break;
  }
  kit.Pad(0, platform::GamePadState{});
  EXPECT_LT(hero->GetWorldPosition().z, -5.2f);
  EXPECT_GT(lowest, -0.1f);
  EXPECT_TRUE(solidBesideHim);
  // Left behind on the far landing while he walks back round, the path is no floor for him.
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const Vector3 d = butler->GetNode()->GetWorldPosition() - hero->GetWorldPosition();
        return std::sqrt(d.LengthSquared()) > 1.6f;
      },
      60 * 20));
  ASSERT_TRUE(kit.Step(2));
  EXPECT_FALSE(path->IsCollisionEnabled());
}

}  // namespace
