// The manor from the porch to the glowberry tangle, the foyer and upstairs, from our data in a
// new game with the real hero by pad: past the hound into the tumbler room, west into the
// glowberry tangle, through its hedges to the foyer door, shut and hinted at before Dolly's
// mission and open after it; through the foyer and up its stair into tin toy terror and back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KitCarnivalWalk.h"
#include "KitManorWalk.h"
#include "core/LevelManager.h"
#include "core/LevelScript.h"
#include "core/SaveSlot.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "levels/manorhouse/frontporch/ChicoryMain.h"
#include "levels/manorhouse/frontporch/PhonographMain.h"
#include "levels/manorhouse/tintoyterror/TinToyTerror.h"
#include "levels/manorhouse/tumblerroom/TumblerDoors.h"
#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CutsceneDriver.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/RegionManager.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaEngine.h"

namespace {

class KitManorFoyer : public KitManorWalk {
 protected:
  void Press(int button) {
    platform::GamePadState state;
    state.buttons = static_cast<std::uint16_t>(1u << button);
    kit.Pad(0, state);
    ASSERT_TRUE(kit.Step());
    kit.Pad(0, platform::GamePadState{});
    ASSERT_TRUE(kit.Step());
  }
  // Whether the hero has the line queued or playing.
  bool Heard(const std::string& cue) const {
    const Taddo* hero = Hero();
    if (hero == nullptr) return false;
    for (const VoiceLine& line : hero->voiceLines.GetLines()) {
      if (line.cue == cue) return true;
    }
    for (const KitSound& sound : kit.PlayingSounds()) {
      if (ToLower(sound.name).find(cue) != std::string::npos) return true;
    }
    return false;
  }
  // From the chapter's start on the porch (the arrival skipped) by pad: the album played and
  // past the hound into the tumbler room, Vexmo's head watched there.
  void IntoTheTumblerRoom() {
    // started by hand: the chapter book's manor entry; nothing in play leads to the manor yet
    kit.Levels()->StartChapter("game:\\levels\\manorhouse", "frontporch", false);
    ASSERT_TRUE(kit.Step(1)) << kit.Error();
    kit.CurrentSaveSlot()->MarkCutsceneSeen("TaddoArrivalFrontPorchCutscene");  // by hand: a save that has seen the scene
    ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "frontporch" && Hero() != nullptr; }, 1200));
    ASSERT_TRUE(kit.StepUntil([&] { return Scene() != nullptr; }, 600));
    ASSERT_NO_FATAL_FAILURE(Press(TaddoMain::kPadJump));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 2));
    // The album off the boards and onto the phonograph.
    Taddo* hero = Hero();
    auto* album = dynamic_cast<CarriedObject*>(kit.FindCritter("RecordAlbum"));
    auto* main = dynamic_cast<TaddoMain*>(hero->GetScriptStack().front());
    ASSERT_TRUE(album != nullptr && main != nullptr);
    const Vector3 at = album->GetWorldPosition();
    ASSERT_TRUE(WalkThrough({Vector3(at.x, 0.0f, at.z + 0.5f), at}, [&] { return main->FindPickupTarget() == album; }))
        << Where();
    ASSERT_NO_FATAL_FAILURE(Press(TaddoMain::kPadPickup));
    ASSERT_TRUE(kit.StepUntil([&] { return hero->carriedObject.Get() == album; }, 60));
    ASSERT_TRUE(WalkThrough({Vector3(-1.6f, 0.0f, 1.6f)}, {}));
    ASSERT_TRUE(Creep(kit.FindCritter("activator_phonograph")->GetWorldPosition(),
                      [&] { return ToLower(hero->fields.activatorTarget) == "phonograph"; }, 60 * 10))
        << Where();
    ASSERT_TRUE(kit.StepUntil([&] { return hero->currentSpeed == 0.0f; }, 60));
    auto* phonograph = ScriptOf<PhonographMain>(kit, "phonograph");
    ASSERT_NE(phonograph, nullptr);
    ASSERT_NO_FATAL_FAILURE(Press(TaddoMain::kPadAttack));
    ASSERT_TRUE(kit.StepUntil([&] { return phonograph->state == PhonographMain::kStatePlaying; }, 60));
    ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 3));
    // Past her while she attacks the rag doll, down the hall.
    ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-0.9f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, -1.2f), Vector3(-0.2f, 0.0f, -2.3f),
                                      Vector3(0.0f, 0.0f, -4.05f)},
                                     "tumblerroom", 60 * 12));
  }
  // West from the tumbler room's entry landing into the glowberry tangle.
  void IntoTheTangle() {
    ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-0.6f, -2.0f, 18.9f), Vector3(-3.5f, -2.0f, 18.9f)}, "glowberrytangle"));
    EXPECT_NEAR(Hero()->GetWorldPosition().z, 5.4f, 0.2f);
  }
  // Through the gaps of the three hedges, east, west and east again, up to the foyer door;
  // `each` runs every frame on the way.
  bool ThroughTheHedges(const std::function<void()>& each) {
    const Vector3 end(0.0f, 0.0f, -4.9f);
    return WalkThrough({Vector3(2.4f, 0.0f, 4.2f), Vector3(2.4f, 0.0f, 1.5f), Vector3(-2.4f, 0.0f, 1.5f),
                        Vector3(-2.4f, 0.0f, -1.5f), Vector3(2.4f, 0.0f, -1.5f), Vector3(2.4f, 0.0f, -4.5f), end},
                       [&] {
                         each();
                         const Vector3 at = Hero()->GetWorldPosition();
                         return std::hypot(at.x - end.x, at.z - end.z) < 0.15f;
                       },
                       60 * 60);
  }
  BasicDoorMain* Door() const { return ScriptOf<BasicDoorMain>(kit, "doorFoyer"); }
  static RegionTrigger* Region(const char* name) {
    TorvaEngine* engine = TorvaEngine::Instance();
    RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr;
    return regions != nullptr ? regions->FindRegionIgnoringCase(name) : nullptr;
  }
  static RegionTrigger* DoorHint() { return Region("DialogueUGDoorHint"); }
};

TEST_F(KitManorFoyer, InTheGlowberryTangleTheFoyerDoorIsShutBeforeDollysMissionAndHeSaysSoOnce) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom());
  ASSERT_NO_FATAL_FAILURE(IntoTheTangle());
  // The tangle runs its own zone script, which gives the zone's hints.
  RegionTrigger* zoneNode = Region("glowberrytangle");
  ASSERT_NE(zoneNode, nullptr);
  auto* zone = dynamic_cast<LevelScript*>(zoneNode->GetScript());
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(ToLower(zone->GetClassName()), "glowberrytangleregionmain");
  // Lingering at the way in, he hears the tangle's first hint after its two minutes.
  ASSERT_TRUE(kit.Step(60 * 110));
  EXPECT_FALSE(Heard("zumbo_bm_gt_h01"));
  EXPECT_TRUE(kit.StepUntil([&] { return Heard("zumbo_bm_gt_h01"); }, 60 * 15));
  ASSERT_NE(dynamic_cast<DoorFoyerMain*>(Door()), nullptr);
  EXPECT_EQ(Door()->state, BasicDoorMain::kStateClosed);
  ASSERT_NE(DoorHint(), nullptr);
  EXPECT_TRUE(DoorHint()->IsEnabled());
  // The hedges are no way over: the path winds through their gaps.
  bool heard = false;
  ASSERT_TRUE(ThroughTheHedges([&] { heard = heard || Heard("taddo_bm_ug_01"); })) << Where();
  ASSERT_TRUE(kit.StepUntil([&] { return (heard = heard || Heard("taddo_bm_ug_01")); }, 60 * 2));
  // Against the shut door: it holds him in the garden.
  EXPECT_FALSE(WalkThrough({Vector3(0.0f, 0.0f, -7.0f)}, {}, 60 * 3));
  EXPECT_GT(Hero()->GetWorldPosition().z, -6.2f) << Where();
  EXPECT_EQ(kit.CurrentZone(), "glowberrytangle");
  EXPECT_EQ(Door()->state, BasicDoorMain::kStateClosed);
  // Back the way he came, into the tumbler room beside its west doorway.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(2.4f, 0.0f, -4.5f), Vector3(2.4f, 0.0f, -1.5f), Vector3(-2.4f, 0.0f, -1.5f),
                                    Vector3(-2.4f, 0.0f, 1.5f), Vector3(2.4f, 0.0f, 1.5f), Vector3(2.4f, 0.0f, 4.2f),
                                    Vector3(0.0f, 0.0f, 5.0f), Vector3(0.0f, 0.0f, 8.0f)},
                                   "tumblerroom"));
  EXPECT_NEAR(Hero()->GetWorldPosition().x, -1.6f, 0.2f);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 18.9f, 0.2f);
  // In again and up to the door: still shut, and the hint was his once.
  ASSERT_NO_FATAL_FAILURE(IntoTheTangle());
  bool again = false;
  ASSERT_TRUE(ThroughTheHedges([&] { again = again || Heard("taddo_bm_ug_01"); })) << Where();
  ASSERT_TRUE(kit.Step(60 * 2));
  EXPECT_FALSE(again || Heard("taddo_bm_ug_01"));
  EXPECT_EQ(Door()->state, BasicDoorMain::kStateClosed);
}

TEST_F(KitManorFoyer, AfterDollysMissionTheDoorIsOpenAndTheFoyerLeadsUpstairsIntoTinToyTerrorAndBack) {
  ASSERT_NO_FATAL_FAILURE(IntoTheTumblerRoom());
  // by hand: Dolly's mission unlocks the second floor; KitManorHouse plays it, up from the tumbler room
  ManorHouseLevelMain::Set(ManorHouseLevelMain::kSecondFloorUnlocked);
  ASSERT_NO_FATAL_FAILURE(IntoTheTangle());
  ASSERT_NE(Door(), nullptr);
  EXPECT_EQ(Door()->state, BasicDoorMain::kStateOpen);
  ASSERT_NE(DoorHint(), nullptr);
  EXPECT_FALSE(DoorHint()->IsEnabled());
  bool heard = false;
  ASSERT_TRUE(ThroughTheHedges([&] { heard = heard || Heard("taddo_bm_ug_01"); })) << Where();
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, -8.4f)}, "foyer", 60 * 6));
  EXPECT_FALSE(heard);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 3.4f, 0.2f);
  // Up the stair along the west wall, along the gallery and north, upstairs.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-3.25f, 0.0f, 2.6f), Vector3(-3.25f, 1.5f, -1.6f), Vector3(2.0f, 1.5f, -2.4f),
                                    Vector3(2.0f, 1.5f, -6.0f)},
                                   "tintoyterror"));
  EXPECT_NEAR(Hero()->GetWorldPosition().z, 2.6f, 0.2f);
  // Tin toy terror plays: a floor switch opens the chandelier.
  auto* chandelier = ScriptOf<ChandelierMain>(kit, "chandelier");
  ASSERT_NE(chandelier, nullptr);
  ASSERT_TRUE(WalkThrough({Vector3(-2.0f, 0.0f, 1.5f)}, [&] { return chandelier->state == BasicDoorMain::kStateOpening; },
                          60 * 10))
      << Where();
  // Back south, down to the foyer's gallery.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(0.0f, 0.0f, 2.4f), Vector3(0.0f, 0.0f, 5.0f)}, "foyer"));
  EXPECT_NEAR(Hero()->GetWorldPosition().y, 1.5f, 0.05f);
  EXPECT_NEAR(Hero()->GetWorldPosition().z, -3.4f, 0.2f);
  // Down the stair and out through the foyer door: the tangle, before the open door.
  ASSERT_NO_FATAL_FAILURE(WalkInto({Vector3(-3.25f, 1.5f, -2.0f), Vector3(-3.25f, 0.0f, 2.4f), Vector3(0.0f, 0.0f, 3.6f),
                                    Vector3(0.0f, 0.0f, 6.0f)},
                                   "glowberrytangle"));
  EXPECT_NEAR(Hero()->GetWorldPosition().z, -5.4f, 0.2f);
  EXPECT_EQ(Door()->state, BasicDoorMain::kStateOpen);
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts left = kit.StateParts();

  // Continued from the save the way out made: the tangle as he came back into it.
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_EQ(kit.CurrentZone(), "glowberrytangle");
  ASSERT_TRUE(kit.StepUntilHeroArrived()) << kit.Error();
  ASSERT_TRUE(kit.StepUntil([&] { return InControl(); }, 60 * 5));
  ASSERT_TRUE(kit.Step(30));
  const KitStateParts continued = kit.StateParts();
  EXPECT_EQ(continued.saved, left.saved);
  EXPECT_EQ(Door()->state, BasicDoorMain::kStateOpen);
  EXPECT_TRUE(ManorHouseLevelMain::Ask(ManorHouseLevelMain::kAskSecondFloorUnlocked));
}

}  // namespace
