// The captain's room: the captain bringing Dolly, Dolly bringing her poodle, the zone load
// by the level's flags, the mission's passage, idling and giggling, the not-happy scene and
// the thanks, and the zone script's music.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/manorhouse/captainsroom/CaptainBrusqueMain.h"
#include "levels/manorhouse/captainsroom/CaptainsRoomRegionMain.h"
#include "levels/manorhouse/captainsroom/DollyMain.h"
#include "levels/manorhouse/captainsroom/PassageDoorMain.h"
#include "objects/ActivatorMain.h"
#include "objects/AreaExitRegion.h"
#include "objects/CutsceneDriver.h"
#include "objects/CutsceneRegionMain.h"
#include "scene/SoundNode.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

class CaptainsRoomTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"captainBrusque_idle", "captainBrusque_dollyThanksTaddo", "dolly_idle", "poodle_idle",
            "dolly_ambientgiggle001", "poodle_ambientgiggle001", "dolly_dollynothappy01", "poodle_dollynothappy01",
            "passageEnter_open", "passageExit_open"};
  }
  std::vector<std::string> Sounds() const override { return {"dolly_bm_01", "dolly_bm_02", "dolly_bm_03"}; }
  std::vector<std::string> Cameras() const override { return {"camera_dollyNotHappy", "camera_secretDoor"}; }

  void SetUp() override {
    ManorFixture::SetUp();
    ReadLocators("[Locators]{ [locator_dolly]{ Location = 0.4 0 -1.5; K = 0 0 1; } }");
    cutscene = MakeRegion("Cutscene", "cutscene");
    ASSERT_NE(cutscene, nullptr);
  }

  // The room as its zone's objects make it: the pad, the captain (who brings Dolly, who
  // brings the poodle) and the passage doors.
  void MakeRoom() {
    pad = Make<RecordingTarget>("activator_captainBrusque");
    captain = MakeOn<CaptainBrusqueMain>("captainbrusque", ModelHandle(), Vector3(0.0f, 0.0f, -1.5f));
    enter = MakeOn<PassageEnterMain>("passageEnter", ModelHandle());
    exit = MakeOn<PassageExitMain>("passageExit", ModelHandle());
    dolly = dynamic_cast<DollyMain*>(TopOf("dolly"));
  }

  TorvaScript* TopOf(const std::string& name) const {
    Critter* critter = manager.FindCritter(name);
    return critter != nullptr ? critter->GetScript() : nullptr;
  }
  void SetTriggered(bool triggered) {
    auto* script = dynamic_cast<CutsceneRegionMain*>(cutscene->GetScript());
    ASSERT_NE(script, nullptr);
    script->triggered = triggered;
  }
  void ZoneLoaded() {
    for (const char* name : {"activator_captainBrusque", "captainbrusque", "dolly", "poodle", "passageEnter", "passageExit"}) {
      if (TorvaScript* script = TopOf(name)) TorvaScript::Deliver(*script, nullptr, 6, 0);  // by hand: the zone load's broadcast
    }
  }
  bool Gone(const std::string& name) const {
    const Critter* critter = manager.FindCritter(name);
    return critter == nullptr || !critter->IsAlive();
  }
  int32_t PassageState() const {
    int32_t state = -1;
    TorvaScript::Deliver(*enter, nullptr, BasicDoorMain::kMessageQueryState, &state);
    return state;
  }

  RegionTrigger* cutscene = nullptr;
  RecordingTarget* pad = nullptr;
  CaptainBrusqueMain* captain = nullptr;
  DollyMain* dolly = nullptr;
  PassageEnterMain* enter = nullptr;
  PassageExitMain* exit = nullptr;
};

TEST_F(CaptainsRoomTest, TheCaptainBringsDollyWhoBringsThePoodleUnsavedAndActivatable) {
  MakeRoom();
  ASSERT_NE(dolly, nullptr);
  Critter* dollyNode = manager.FindCritter("dolly");
  Critter* poodleNode = manager.FindCritter("poodle");
  ASSERT_NE(poodleNode, nullptr);
  EXPECT_EQ(dollyNode->GetWorldPosition(), Vector3(0.4f, 0.0f, -1.5f));
  EXPECT_EQ(poodleNode->GetWorldPosition(), dollyNode->GetWorldPosition());
  // Made by their owners on every load: never written with the zone's objects.
  EXPECT_FALSE(dollyNode->savedInZoneState);
  EXPECT_FALSE(poodleNode->savedInZoneState);
  std::string objects;
  manager.WriteObjectsSection(objects);
  EXPECT_EQ(objects.find("dolly"), std::string::npos) << objects;
  EXPECT_EQ(objects.find("poodle"), std::string::npos) << objects;
  EXPECT_EQ(ClipOf(captain->GetNode()), "captainbrusque_idle");
  EXPECT_EQ(ClipOf(dollyNode), "dolly_idle");
  EXPECT_EQ(ClipOf(poodleNode), "poodle_idle");

  // The pad may pass its use on to Dolly only while she is there.
  EXPECT_TRUE(captain->IsActivatable());
  TorvaScript::Deliver(*captain, nullptr, 20, 0);  // by hand: the thanks scene's end
  EXPECT_FALSE(captain->IsActivatable());
  EXPECT_TRUE(Gone("dolly"));
  EXPECT_EQ(ClipOf(captain->GetNode()), "captainbrusque_dollythankstaddo");
  // A second release, and the kill after it, find nothing left to destroy.
  TorvaScript::Deliver(*captain, nullptr, 20, 0);  // by hand: as above
  captain->Kill();
}

TEST_F(CaptainsRoomTest, TheZoneLoadSetsTheRoomUpByTheThirdFloorAndTheMission) {
  struct Case {
    const char* name;
    bool thirdFloor;
    bool missionGiven;
    bool hidden;      // pad, Dolly and the poodle hidden
    bool thanked;     // the poodle and Dolly gone, the pad told 20, the captain in his last pose
  };
  const Case cases[] = {
      {"before the mission", false, false, true, false},
      {"after the mission", false, true, false, false},
      {"thanked", true, true, false, true},
      {"thanked, the region unread", true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetTriggered(c.missionGiven);
    if (c.thirdFloor) level->thirdFloorUnlocked = true;
    MakeRoom();
    TorvaSceneNode* dollyNode = dolly->GetNode();
    TorvaSceneNode* poodleNode = manager.FindCritter("poodle");
    ZoneLoaded();
    EXPECT_EQ(dolly->missionGiven, c.missionGiven);
    if (c.thanked) {
      EXPECT_TRUE(Gone("poodle"));
      EXPECT_TRUE(Gone("dolly"));
      EXPECT_EQ(CountDeliveries(pad, 20), 1u);
      EXPECT_EQ(captain->state, CaptainBrusqueMain::kStateFinalPose);
    } else {
      EXPECT_EQ(Hidden(pad->GetNode()), c.hidden);
      EXPECT_EQ(Hidden(dollyNode), c.hidden);
      EXPECT_EQ(Hidden(poodleNode), c.hidden);
      EXPECT_EQ(captain->state, CaptainBrusqueMain::kStateHoldingDolly);
    }
    // The next room.
    for (const char* name : {"activator_captainBrusque", "captainbrusque", "dolly", "poodle", "passageEnter", "passageExit"}) {
      if (Critter* critter = manager.FindCritter(name)) manager.RemoveCritter(name), (void)critter;
    }
    scene_delete_test::FlushSceneDeletes();
    level->thirdFloorUnlocked = false;
    deliveries.clear();
  }
}

TEST_F(CaptainsRoomTest, TheMissionOpensThePassageOnceAndUnlocksTheSecondFloor) {
  auto* exitRegion = MakeRegion("AreaLoad", "areaload_boltroidbattle");
  ASSERT_NE(exitRegion, nullptr);
  auto* exitScript = dynamic_cast<AreaLoadRegionMain*>(exitRegion->GetScript());
  ASSERT_NE(exitScript, nullptr);
  MakeRoom();
  ZoneLoaded();
  TorvaScript::Deliver(*dolly, nullptr, 20, 0);  // by hand: the mission scene's end
  EXPECT_TRUE(dolly->missionGiven);
  EXPECT_EQ(PassageState(), BasicDoorMain::kStateOpening);
  EXPECT_EQ(exit->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(CurrentCamera(), "camera_secretdoor");
  EXPECT_TRUE(exitScript->activateChapter);
  EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskSecondFloorUnlocked));
  EXPECT_GE(dolly->idleRepeats, 3);
  EXPECT_LE(dolly->idleRepeats, 6);

  // Told again with the passage already on its way: only the flag and her idling.
  RestorePlayerCamera(0.0f);
  level->secondFloorUnlocked = false;
  exitScript->activateChapter = false;
  TorvaScript::Deliver(*dolly, nullptr, 20, 0);  // by hand: as above
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_FALSE(exitScript->activateChapter);
  EXPECT_FALSE(Flag(ManorHouseLevelMain::kAskSecondFloorUnlocked));
  EXPECT_EQ(dolly->state, DollyMain::kStateIdle);
}

TEST_F(CaptainsRoomTest, AfterTheFirstIdleSheDecidesAtOnceThenEveryThreeToSix) {
  for (bool mission : {false, true}) {
    SCOPED_TRACE(mission);
    MakeRoom();
    dolly->missionGiven = mission;
    ASSERT_EQ(dolly->idleRepeats, 0);
    dolly->OnAnimationFinished();  // by hand: the first idle clip's end
    EXPECT_EQ(dolly->state, mission ? DollyMain::kStateGiggle : DollyMain::kStateIdle);
    EXPECT_EQ(ClipOf(dolly->GetNode()), mission ? "dolly_ambientgiggle001" : "dolly_idle");
    EXPECT_EQ(ClipOf(manager.FindCritter("poodle")), mission ? "poodle_ambientgiggle001" : "poodle_idle");
    const int32_t repeats = dolly->idleRepeats;
    EXPECT_GE(repeats, 3);
    EXPECT_LE(repeats, 6);
    for (int32_t i = 1; i < repeats; ++i) {
      dolly->OnAnimationFinished();
      EXPECT_EQ(dolly->state, DollyMain::kStateIdle);
    }
    dolly->OnAnimationFinished();
    EXPECT_EQ(dolly->state, mission ? DollyMain::kStateGiggle : DollyMain::kStateIdle);
    for (const char* name : {"activator_captainBrusque", "captainbrusque", "dolly", "poodle", "passageEnter", "passageExit"}) {
      manager.RemoveCritter(name);
    }
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(CaptainsRoomTest, TheGiggleEventPlaysALineAtHerFromTwoToTenUnits) {
  MakeRoom();
  dolly->OnAnimationEvent("trigger_giggle", 1.0f, 0.0f, 0);  // sent by hand: this case tests one behaviour alone
  TorvaSceneNode* line = nullptr;
  for (TorvaSceneNode* child : dolly->GetNode()->GetChildren()) {
    if (child->GetName() == "dolly_giggle") line = child;
  }
  ASSERT_NE(line, nullptr);
  auto* voiceNode = dynamic_cast<SoundNode*>(line);
  ASSERT_NE(voiceNode, nullptr);
  EXPECT_FLOAT_EQ(voiceNode->GetMinDistance(), 2.0f);
  EXPECT_FLOAT_EQ(voiceNode->GetMaxDistance(), 10.0f);
  const std::string cue = ToLower(StripExtension(GetFileName(voiceNode->GetAsset()->name)));
  EXPECT_EQ(cue.rfind("dolly_bm_0", 0), 0u) << cue;
  // Other events say nothing.
  const size_t children = dolly->GetNode()->GetChildren().size();
  dolly->OnAnimationEvent("trigger_other", 1.0f, 0.0f, 0);  // sent by hand: this case tests one behaviour alone
  EXPECT_EQ(dolly->GetNode()->GetChildren().size(), children);
}

TEST_F(CaptainsRoomTest, UnsolvedSheIsNotHappyAndControlComesBackWithTheClipsEnd) {
  MakeRoom();
  captain->Activate();  // by hand: the use pad's activation
  EXPECT_EQ(dolly->state, DollyMain::kStateNotHappy);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "camera_dollynothappy");
  EXPECT_EQ(ClipOf(dolly->GetNode()), "dolly_dollynothappy01");
  EXPECT_EQ(ClipOf(manager.FindCritter("poodle")), "poodle_dollynothappy01");
  ASSERT_TRUE(RunUntil([this] { return hero->controlEnabled; }, 2.0f, {dolly}));
  EXPECT_EQ(dolly->state, DollyMain::kStateIdle);
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_TRUE(achievements->events.empty());
}

TEST_F(CaptainsRoomTest, WithoutANotHappyClipControlComesBackAtOnce) {
  MakeRoom();
  dolly->notHappyClips.clear();
  captain->Activate();  // by hand: the use pad's activation
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(dolly->state, DollyMain::kStateIdle);
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

TEST_F(CaptainsRoomTest, BothPuzzlesSolvedEachActivationThanksAndReportsTheAchievement) {
  MakeRoom();
  level->solvedUG = true;
  captain->Activate();  // by hand: the use pad's activation
  EXPECT_EQ(dolly->state, DollyMain::kStateNotHappy);
  EXPECT_TRUE(achievements->events.empty());
  RestorePlayerCamera(0.0f);
  hero->EnableControl();
  level->solvedTR = true;
  for (int i = 1; i <= 2; ++i) {
    captain->Activate();  // by hand: as above
    EXPECT_EQ(achievements->events.size(), static_cast<size_t>(i));
    EXPECT_EQ(achievements->events.back(), std::make_pair(17, 1));
    // The thanks scene runs; it ends before the next activation.
    auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->GetDriver(), nullptr);
    EXPECT_EQ(actor->GetDriver()->GetClassName(), "dollthankstaddocutscene");
    actor->GetDriver()->End();
    MakeRoom();
  }
}

TEST_F(CaptainsRoomTest, ThePoodlesClipPairsWithDollysSuffix) {
  const std::pair<const char*, const char*> cases[] = {
      {"dolly_dollynothappy01", "poodle_dollynothappy01"},
      {"dolly_a_b", "poodle_a_b"},
      {"nounderscore", "poodle_nounderscore"},
      {"dolly_", "poodle_"},
      {"", "poodle_"},
  };
  for (const auto& [dollyClip, poodleClip] : cases) EXPECT_EQ(DollyMain::PoodleClipName(dollyClip), poodleClip) << dollyClip;
}

TEST_F(CaptainsRoomTest, ThanksRemovesThePoodleAndUnlocksTheThirdFloor) {
  MakeRoom();
  TorvaScript::Deliver(*dolly, nullptr, 21, 0);  // by hand: the thanks scene's end
  EXPECT_TRUE(Gone("poodle"));
  EXPECT_TRUE(Flag(ManorHouseLevelMain::kAskThirdFloorUnlocked));
  TorvaScript::Deliver(*dolly, nullptr, 21, 0);  // by hand: again, with no poodle left
  dolly->Kill();
}

TEST_F(CaptainsRoomTest, TheZoneScriptPreparesTheNextScenesMusicOnce) {
  for (bool triggered : {false, true}) {
    SetTriggered(triggered);
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("captainsroom");
    Scene().AddNode(node, 0);
    auto* zone = new CaptainsRoomRegionMain(node);
    node->AttachScript(zone);
    zone->OnEnter(hero);  // by hand: the zone's start
    EXPECT_EQ(PreparedMusic(), triggered ? "dollythankstaddo" : "dollygmission");
    PlayCutsceneMusic("other", false);
    zone->OnEnter(hero);
    EXPECT_EQ(PreparedMusic(), "other");
  }
}

}  // namespace
