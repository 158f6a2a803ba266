// The manor house played whole from the porch by pad: into the tumbler room, its floors lined
// up and the butler rung for; up from its second floor into the captain's room, where Dolly
// gives her mission; out through the glowberry tangle's opened door and the foyer up into tin
// toy terror, whose five eggs go up; back down and over the ballroom's hidden path into the
// playroom, whose three eggs go up; out to the tumbler room and up again to the captain's
// room, where Dolly thanks him.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "KitManorWalk.h"
#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/manorhouse/GhostButlers.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/PowderKegs.h"
#include "levels/manorhouse/VexmoEggs.h"
#include "levels/manorhouse/captainsroom/DollyMain.h"
#include "levels/manorhouse/frontporch/PhonographMain.h"
#include "levels/manorhouse/playroom/DynamiteMain.h"
#include "levels/manorhouse/tumblerroom/BellTrophy.h"
#include "levels/manorhouse/tumblerroom/TumblerFloors.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"

namespace {

class KitManorHouse : public KitManorWalk {
 protected:
  std::string Where() const override {
    Taddo* hero = Hero();
    if (hero == nullptr) return kit.CurrentZone() + " no hero";
    const Vector3 at = hero->GetWorldPosition();
    return FormatString("%s at %.2f %.2f %.2f, top %s, health %d, control %d", kit.CurrentZone().c_str(), at.x, at.y,
                        at.z, Top().c_str(), hero->health, hero->controlEnabled);
  }
  std::string Top() const {
    Taddo* hero = Hero();
    return hero != nullptr && hero->GetScript() != nullptr ? ToLower(hero->GetScript()->GetClassName()) : "";
  }
  std::string SceneClass() const {
    CutsceneDriver* scene = Scene();
    return scene != nullptr ? ToLower(scene->GetClassName()) : "";
  }
  static std::string CameraName() {
    CameraManager* cameras = GetCameraManager();
    return cameras != nullptr ? ToLower(cameras->GetCurrentName()) : "";
  }
  bool Press(std::uint16_t buttons) { return kitcarnival::Press(kit, buttons); }
  bool OnPad(const char* target) const {
    Taddo* hero = Hero();
    return hero != nullptr && ToLower(hero->fields.activatorTarget) == target;
  }
  // Onto a pad, stood still, and the use.
  void Use(const char* pad, const char* target) {
    ASSERT_TRUE(Creep(kit.FindCritter(pad)->GetWorldPosition(), [&] { return OnPad(target); }, 60 * 10)) << pad << " " << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->currentSpeed == 0.0f; }, 60));
    ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  }
  // The porch, its arrival skipped, the album played and past the hound into the tumbler room.
  void ThroughThePorch() {
    // started by hand: the chapter book's manor entry; nothing in play leads to the manor yet
    kit.Levels()->StartChapter("game:\\levels\\manorhouse", "frontporch", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    kit.CurrentSaveSlot()->MarkCutsceneSeen("TaddoArrivalFrontPorchCutscene");  // by hand: a save that has seen the scene
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "frontporch" && Hero() != nullptr; }, 1200));
    ASSERT_TRUE(kit.StepUntil([&] { return Scene() != nullptr; }, 600));
    ASSERT_TRUE(Press(1u << TaddoMain::kPadJump));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
    Taddo* hero = Hero();
    auto* album = dynamic_cast<CarriedObject*>(kit.FindCritter("RecordAlbum"));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(album != nullptr && main != nullptr);
    const Vector3 at = album->GetWorldPosition();
    ASSERT_TRUE(WalkThrough({Vector3(at.x, 0.0f, at.z + 0.5f), at}, [&] { return main->FindPickupTarget() == album; })) << Where();
    ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->carriedObject.Get() == album; }, 60));
    ASSERT_TRUE(WalkThrough({Vector3(-1.6f, 0.0f, 1.6f)}, {}));
    auto* phonograph = ScriptOf<PhonographMain>(kit, "phonograph");
    ASSERT_NE(phonograph, nullptr);
    ASSERT_NO_FATAL_FAILURE(Use("activator_phonograph", "phonograph"));
    ASSERT_TRUE(kit.StepUntil([&] { return phonograph->state == PhonographMain::kStatePlaying; }, 60));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 3));
    ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-0.9f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, -1.2f), Vector3(-0.2f, 0.0f, -2.3f),
                                      Vector3(0.0f, 0.0f, -4.05f)},
                                     "tumblerroom", 60 * 12));
  }

  // A floor turned by its switch on the entry landing until it lies along the shaft.
  void LineUp(const char* floorName, const char* switchName) {
    const Vector3 landing(0.3f, -2.0f, 18.4f);
    auto* floor = ScriptOf<TumblerRoomFloorMain>(kit, floorName);
    auto* button = ScriptOf<TumblerRoomSwitchMain>(kit, switchName);
    ASSERT_TRUE(floor != nullptr && button != nullptr);
    for (int press = 0; press < 8 && floor->index != 3 && floor->index != 7; ++press) {
      ASSERT_TRUE(kit.StepUntil([&] { return floor->state == TumblerRoomFloorMain::kStateIdle; }, 60 * 4));
      ASSERT_TRUE(Creep(button->GetNode()->GetWorldPosition(),
                        [&] { return button->state == TumblerRoomSwitchMain::kStatePressed; }, 60 * 6))
          << switchName << " " << Where();
      ASSERT_TRUE(kit.StepUntil([&] { return Hero()->controlEnabled && CameraName() == "taddocam"; }, 60 * 4));
      ASSERT_TRUE(Creep(landing, [&] { return button->state == TumblerRoomSwitchMain::kStateUp; }, 60 * 4));
      ASSERT_TRUE(kit.StepUntil([&] { return floor->state == TumblerRoomFloorMain::kStateIdle; }, 60 * 4));
    }
    ASSERT_TRUE(floor->index == 3 || floor->index == 7) << floorName << " " << floor->index;
  }

  // On the third floor: the bell trophy hung on its hanger and the cord pulled for the butler.
  void RingForTheButler() {
    Taddo* hero = Hero();
    auto* trophy = dynamic_cast<CarriedObject*>(kit.FindCritter("belltrophy"));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(trophy != nullptr && main != nullptr);
    ASSERT_TRUE(WalkThrough({Vector3(-1.2f, 0.0f, -0.2f), trophy->GetWorldPosition()},
                            [&] { return main->FindPickupTarget() == trophy; }))
        << Where();
    ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->carriedObject.Get() == trophy && InControl(); }, 60 * 3));
    ASSERT_NO_FATAL_FAILURE(Use("activator_bellhanger", "bellc"));
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_bellhang"; }, 60));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl() && CameraName() == "taddocam"; }, 60 * 5));
    auto* butler = ScriptOf<ButlerTumblerRoomMain>(kit, "ButlerTumblerRoom");
    ASSERT_NE(butler, nullptr);
    ASSERT_NO_FATAL_FAILURE(Use("activator_pullcord", "pullcord"));
    ASSERT_TRUE(kit.StepUntil([&] { return butler->state == ButlerTumblerRoomMain::kStateFirstFloor && InControl(); },
                              60 * 15))
        << Where();
    EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskButlerSummoned));
  }

  // From the entry landing up the shaft to the second floor and east into the captain's room.
  void UpToTheCaptain(const Vector3& from) {
    ASSERT_NO_FATAL_FAILURE(LineUp("FloorB", "SwitchB"));
    ASSERT_NO_FATAL_FAILURE(WalkInto({from, Vector3(0.0f, -2.0f, 16.0f), Vector3(0.0f, -2.0f, 12.8f),
                                      Vector3(0.0f, -1.0f, 10.4f), Vector3(0.0f, -1.0f, 7.0f), Vector3(1.4f, -1.0f, 7.0f),
                                      Vector3(4.45f, -1.0f, 7.0f)},
                                     "captainsroom"));
    EXPECT_NEAR(Hero()->GetWorldPosition().x, 0.0f, 0.1f);
    EXPECT_NEAR(Hero()->GetWorldPosition().z, 1.6f, 0.1f);
  }

  // Into the hearth until he burns, then into the keg by the way given: keg and egg go up.
  void BlowUp(const char* kegName, const Vector3& hearth, const std::vector<Vector3>& way) {
    SCOPED_TRACE(kegName);
    auto* keg = ScriptOf<PowderKegMain>(kit, kegName);
    ASSERT_NE(keg, nullptr);
    ASSERT_TRUE(WalkThrough({hearth}, [&] { return Hero()->IsOnFire(); }, 60 * 20)) << Where();
    ASSERT_TRUE(WalkThrough(way, [&] { return keg->blowedUp; }, 60 * 15)) << Where();
    EXPECT_TRUE(ScriptOf<VexmoEggMain>(kit, keg->eggName.c_str())->blowedUp);
    ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddoblowedup" && Hero()->controlEnabled; }, 60 * 6)) << Top();
  }

  // On a crossbow's pad, used, and fired once the aim is up: he lands across the chasm.
  void Crossbow(const Vector3& pad) {
    ASSERT_TRUE(WalkThrough({pad}, {}, 60 * 10)) << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return Hero()->controlEnabled; }, 30));
    ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "aimingcam"; }, 60 * 3)) << CameraName();
    kit.Step(10);
    ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return Top() != "taddocrossbow"; }, 60 * 15)) << Top();
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 10)) << Where();
  }

};

TEST_F(KitManorHouse, BothPuzzlesSolvedInPlayBringHimBackToTheCaptainsRoomForDollysThanks) {
  achievements_test::ScopedRecordingAchievements achievements;
  ASSERT_NO_FATAL_FAILURE(ThroughThePorch());
  // The floors lined up, up the shaft to the third floor, the bell hung and the butler rung for.
  ASSERT_NO_FATAL_FAILURE(LineUp("FloorB", "SwitchB"));
  ASSERT_NO_FATAL_FAILURE(LineUp("FloorC", "SwitchC"));
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, -2.0f, 16.0f), Vector3(0.0f, -2.0f, 12.8f), Vector3(0.0f, -1.0f, 10.4f),
                           Vector3(0.0f, -1.0f, 7.0f), Vector3(0.0f, 0.0f, 4.4f), Vector3(0.0f, 0.0f, 1.2f)},
                          {}, 60 * 40))
      << Where();
  ASSERT_NO_FATAL_FAILURE(RingForTheButler());

  // Down to the second floor and east into the captain's room: the mission, watched.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, 1.2f), Vector3(0.0f, 0.0f, 4.4f), Vector3(0.0f, -1.0f, 7.0f),
                                    Vector3(1.4f, -1.0f, 7.0f),
                                    Vector3(4.45f, -1.0f, 7.0f)},
                                   "captainsroom"));
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 1.6f, 0.1f);
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, 0.6f)}, [&] { return SceneClass() == "dollgivesmissioncutscene"; })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && CameraName() == "taddocam"; }, 60 * 40)) << Where();
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSecondFloorUnlocked));
  // Unsolved, Dolly is not happy at the captain's pad.
  ASSERT_NO_FATAL_FAILURE(Use("activator_captainBrusque", "captainbrusque"));
  ASSERT_TRUE(kit.StepUntil([&] { return CameraName() == "camera_dollynothappy"; }, 30)) << CameraName();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && CameraName() == "taddocam"; }, 60 * 5));

  // Back down to the tumbler room's second floor, down the shaft and west into the tangle.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, 2.2f), Vector3(0.0f, 0.0f, 3.45f)}, "tumblerroom"));
  EXPECT_NEAR(Hero()->GetWorldPosition().x, 1.4f, 0.1f);
  EXPECT_NEAR(Hero()->GetWorldPosition().y, -1.0f, 0.05f);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 7.0f, 0.1f);
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, -1.0f, 7.0f), Vector3(0.0f, -1.0f, 10.4f), Vector3(0.0f, -2.0f, 12.8f),
                                    Vector3(0.0f, -2.0f, 16.0f), Vector3(0.0f, -2.0f, 18.6f), Vector3(-0.6f, -2.0f, 18.9f),
                                    Vector3(-3.5f, -2.0f, 18.9f)},
                                   "glowberrytangle"));
  // Through the hedges and the foyer door Dolly opened, up the foyer's stair into tin toy terror.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(2.4f, 0.0f, 4.2f), Vector3(2.4f, 0.0f, 1.5f), Vector3(-2.4f, 0.0f, 1.5f),
                                    Vector3(-2.4f, 0.0f, -1.5f), Vector3(2.4f, 0.0f, -1.5f), Vector3(2.4f, 0.0f, -4.5f),
                                    Vector3(0.0f, 0.0f, -4.9f), Vector3(0.0f, 0.0f, -8.4f)},
                                   "foyer", 60 * 60));
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-3.25f, 0.0f, 2.6f), Vector3(-3.25f, 1.5f, -1.6f), Vector3(2.0f, 1.5f, -2.4f),
                                    Vector3(2.0f, 1.5f, -6.0f)},
                                   "tintoyterror"));
  // Five runs from the hearth, one into each keg: the last solves the zone.
  const Vector3 hearth(-2.0f, 0.0f, -1.5f);
  ASSERT_TRUE(WalkThrough({Vector3(-1.0f, 0.0f, -1.2f)}, {})) << Where();
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg05", hearth, {Vector3(-1.4f, 0.0f, -1.0f), Vector3(-1.8f, 0.0f, -0.4f)}));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg02", hearth, {Vector3(-1.6f, 0.0f, -2.2f), Vector3(-1.8f, 0.0f, -2.6f)}));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg03", hearth, {Vector3(0.0f, 0.0f, -1.3f), Vector3(1.4f, 0.0f, -1.8f), Vector3(1.8f, 0.0f, -2.6f)}));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg04", hearth, {Vector3(0.0f, 0.0f, -1.3f), Vector3(1.2f, 0.0f, -0.8f), Vector3(1.8f, 0.0f, -0.4f)}));
  EXPECT_FALSE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedUG));
  ASSERT_NO_FATAL_FAILURE(BlowUp("powderkeg01", hearth, {Vector3(0.0f, 0.0f, -1.6f), Vector3(0.8f, 0.0f, -2.2f)}));
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedUG));
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && Top() == "taddomain"; }, 60 * 10)) << Where();

  // Down through the foyer, back through the tangle into the tumbler room.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, 2.4f), Vector3(0.0f, 0.0f, 5.0f)}, "foyer"));
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-3.25f, 1.5f, -2.0f), Vector3(-3.25f, 0.0f, 2.4f), Vector3(0.0f, 0.0f, 3.6f),
                                    Vector3(0.0f, 0.0f, 6.0f)},
                                   "glowberrytangle"));
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(2.4f, 0.0f, -4.5f), Vector3(2.4f, 0.0f, -1.5f), Vector3(-2.4f, 0.0f, -1.5f),
                                    Vector3(-2.4f, 0.0f, 1.5f), Vector3(2.4f, 0.0f, 1.5f), Vector3(2.4f, 0.0f, 4.2f),
                                    Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, 8.0f)},
                                   "tumblerroom", 60 * 60));

  // West from the first floor into the ballroom, over the hidden path beside the busy butler
  // and on from the far landing into the playroom.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, -2.0f, 18.4f), Vector3(0.0f, -2.0f, 16.0f), Vector3(0.0f, -2.0f, 12.8f),
                                    Vector3(-1.0f, -2.0f, 11.85f), Vector3(-4.4f, -2.0f, 11.85f)},
                                   "ballroom"));
  auto* butler = ScriptOf<BusyButlerMain>(kit, "busybutler");
  ASSERT_NE(butler, nullptr);
  ASSERT_TRUE(Creep(Vector3(0.0f, 0.0f, 1.1f), [&] { return butler->state == BusyButlerMain::kStateWalking; }, 60 * 5));
  Taddo* hero = Hero();
  for (int frame = 0; frame < 60 * 20 && hero->GetWorldPosition().z > -5.3f; ++frame) {
    const Vector3 at = butler->GetNode()->GetWorldPosition();
    kit.Pad(0, kitcarnival::StickToward(kit, *hero, Vector3(at.x, 0.0f, at.z + 0.4f)));
    ASSERT_TRUE(kit.Step());
    ASSERT_GT(hero->GetWorldPosition().y, -1.0f) << Where();
  }
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, -8.5f), Vector3(0.0f, 0.0f, -9.85f)}, "playroom"));
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 3.2f, 0.2f);
  EXPECT_EQ(ActiveVexmoEggCount, 3);

  // Over the chasm by crossbow A; the keg's egg, then a stick of dynamite between the other two.
  ASSERT_NO_FATAL_FAILURE(Crossbow(Vector3(0.0f, 0.0f, 2.1f)));
  ASSERT_LT(Hero()->GetWorldPosition().z, -2.0f);
  ASSERT_NO_FATAL_FAILURE(
      BlowUp("powderkeg01", Vector3(0.0f, 0.0f, -7.0f), {Vector3(-1.5f, 0.0f, -8.5f), Vector3(-2.2f, 0.0f, -9.0f)}));
  ASSERT_TRUE(kit.StepUntil([&] { return Top() == "taddomain" && InControl(); }, 60 * 5)) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(-1.2f, 0.0f, -5.0f), Vector3(2.0f, 0.0f, -5.0f), Vector3(3.4f, 0.0f, -5.0f)}, {}, 60 * 20))
      << Where();
  ASSERT_TRUE(Press(1u << TaddoMain::kPadAttack));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("dynamite") != nullptr; }, 60 * 5)) << Where();
  const auto stick = [&] {
    auto* dynamite = ScriptOf<DynamiteMain>(kit, "dynamite");
    return dynamite != nullptr ? dynamite->state : -1;
  };
  ASSERT_TRUE(kit.StepUntil([&] { return stick() == CarriedObjectMain::kStateFree && Hero()->controlEnabled; }, 60 * 5));
  const Vector3 fell = kit.FindCritter("dynamite")->GetWorldPosition();
  ASSERT_TRUE(WalkThrough({Vector3(fell.x, 0.0f, fell.z + 0.5f), Vector3(fell.x, 0.0f, fell.z - 0.4f)}, [&] {
    const Vector3 h = Hero()->GetWorldPosition();
    return std::hypot(h.x - fell.x, h.z - fell.z) < 0.08f;
  }, 60 * 10)) << Where();
  ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
  ASSERT_TRUE(kit.StepUntil([&] { return stick() == CarriedObjectMain::kStateCarried; }, 60 * 3)) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(2.7f, 0.0f, -8.6f)}, {}, 60 * 15)) << Where();
  kit.Step(10);
  ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
  ASSERT_TRUE(kit.StepUntil([&] { return stick() == CarriedObjectMain::kStateFree; }, 60 * 3));
  const Vector3 at = kit.FindCritter("dynamite")->GetWorldPosition();
  ASSERT_TRUE(WalkThrough({Vector3(0.0f, 0.0f, -7.0f)}, [&] { return Hero()->IsOnFire(); }, 60 * 20)) << Where();
  ASSERT_TRUE(WalkThrough({Vector3(at.x - 0.5f, 0.0f, at.z), Vector3(at.x + 0.4f, 0.0f, at.z)}, [&] {
    const Vector3 h = Hero()->GetWorldPosition();
    return std::hypot(h.x - at.x, h.z - at.z) < 0.08f;
  }, 60 * 15)) << Where();
  ASSERT_TRUE(Press(1u << TaddoMain::kPadPickup));
  ASSERT_TRUE(kit.StepUntil([&] { return kit.FindCritter("dynamite") == nullptr; }, 60 * 2)) << Where();
  EXPECT_EQ(ActiveVexmoEggCount, 0);
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSolvedTR));
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && Top() == "taddomain"; }, 60 * 10)) << Where();

  // Back over the chasm by crossbow B and out by the playroom's passage to the tumbler room.
  ASSERT_NO_FATAL_FAILURE(Crossbow(Vector3(0.0f, 0.0f, -3.1f)));
  ASSERT_GT(Hero()->GetWorldPosition().z, 1.0f) << Where();
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-3.4f, 0.0f, 3.3f), Vector3(-3.4f, 0.0f, 6.95f)}, "tumblerroom"));
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskExitedTR));

  // Up to the captain's room again: the thanks at his pad, event 17 once and the third floor.
  EXPECT_TRUE(achievements->AmountsOf(DollyMain::kAchievementDollyAllQuests).empty());
  ASSERT_NO_FATAL_FAILURE(UpToTheCaptain(Vector3(0.0f, -2.0f, 18.4f)));
  ASSERT_NO_FATAL_FAILURE(Use("activator_captainBrusque", "captainbrusque"));
  ASSERT_TRUE(kit.StepUntil([&] { return SceneClass() == "dollthankstaddocutscene"; }, 30)) << SceneClass();
  EXPECT_EQ(achievements->AmountsOf(DollyMain::kAchievementDollyAllQuests), std::vector<int32_t>{1});
  ASSERT_TRUE(kit.StepUntil([&] { return InControl() && CameraName() == "taddocam"; }, 60 * 30)) << Where();
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskThirdFloorUnlocked));
  EXPECT_EQ(kit.FindCritter("dolly"), nullptr);
  EXPECT_EQ(kit.FindCritter("poodle"), nullptr);
  EXPECT_EQ(achievements->AmountsOf(DollyMain::kAchievementDollyAllQuests), std::vector<int32_t>{1});

  // Back down in the tumbler room the butler now waits on the third floor by the ghost bridge.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, 2.2f), Vector3(0.0f, 0.0f, 3.45f)}, "tumblerroom"));
  auto* upstairs = ScriptOf<ButlerTumblerRoomMain>(kit, "ButlerTumblerRoom");
  ASSERT_NE(upstairs, nullptr);
  EXPECT_EQ(upstairs->state, ButlerTumblerRoomMain::kStateThirdFloor);
}

}  // namespace
