// The doll-boss arena's trains, switches, regions and hatch driven alone: zone loads, the
// trains' path ends and the crash events are sent by hand; the doll is a recording stand-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/manorhouse/boltroidbattle/ArenaMessages.h"
#include "levels/manorhouse/boltroidbattle/ArenaRegions.h"
#include "levels/manorhouse/boltroidbattle/TrainMain.h"
#include "levels/manorhouse/boltroidbattle/TrainSwitchMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CutsceneRegionMain.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

class ArenaTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"Train_Aa_path1a", "Train_Aa_path2a", "Train_Aa_path3a", "Train_Ab_path1b", "Train_Ab_path2b",
            "Train_Ab_path3b", "switchStartTrain_down", "entryhatch_open", "entryhatch_close", "taddo_idle01"};
  }
  std::vector<std::string> Cameras() const override {
    return {"camera_train1a", "camera_train1b", "camera_train1c", "camera_dollydamage1", "camera_dollydamage2",
            "camera_dollydamage3"};
  }

  void SetUp() override {
    ManorFixture::SetUp();
    prelude = MakeRegion("Cutscene", "dollyPreludeCutscene");
    ASSERT_NE(prelude, nullptr);
    doll = Make<RecordingTarget>("dollyboss");
    hatch = MakeOn<EntryHatchMain>("entryhatch", ModelHandle());
  }

  void MakeTrains(const Vector3& moveBone = Vector3(0.0f, 0.0f, 5.0f)) {
    trainA = MakeOn<Train_AaMain>("train_aa", BoneModel("move", moveBone));
    trainB = MakeOn<Train_AbMain>("train_ab", BoneModel("move", moveBone));
  }
  void MakeSwitches() {
    switches[0] = MakeOn<TrainSwitchAMain>("trainSwitchA", ModelHandle());
    switches[1] = MakeOn<TrainSwitchBMain>("trainSwitchB", ModelHandle());
    switches[2] = MakeOn<TrainSwitchCMain>("trainSwitchC", ModelHandle());
    for (int i = 0; i < 3; ++i) pads[i] = Make<RecordingTarget>(arena::kPads[i]);
  }
  void ZoneLoaded(TorvaScript* script) { TorvaScript::Deliver(*script, nullptr, 6, 0); }  // by hand: the load's broadcast
  void SetPreludeTriggered(bool triggered) { dynamic_cast<CutsceneRegionMain*>(prelude->GetScript())->triggered = triggered; }

  RegionTrigger* prelude = nullptr;
  RecordingTarget* doll = nullptr;
  EntryHatchMain* hatch = nullptr;
  TrainMain* trainA = nullptr;
  TrainMain* trainB = nullptr;
  TrainSwitchMain* switches[3] = {};
  RecordingTarget* pads[3] = {};
};

TEST_F(ArenaTest, TheStoppedCountCountsBothTrainsOnceAndFreesTheSwitchesWhenBothStand) {
  MakeSwitches();
  MakeTrains();
  EXPECT_EQ(TrainMain::StoppedTrains(), 0);
  for (TrainSwitchMain* s : switches) s->available = false;
  // The first zone load counts each train once; the second frees the switches.
  ZoneLoaded(trainA);
  EXPECT_EQ(TrainMain::StoppedTrains(), 1);
  EXPECT_FALSE(switches[0]->available);
  ZoneLoaded(trainB);
  EXPECT_EQ(TrainMain::StoppedTrains(), 2);
  for (TrainSwitchMain* s : switches) EXPECT_TRUE(s->available);
  // A stopped train stopped again keeps the count and frees them once more.
  for (TrainSwitchMain* s : switches) s->available = false;
  TorvaScript::Deliver(*trainA, nullptr, 2, 0);  // by hand: the hero respawned
  EXPECT_EQ(TrainMain::StoppedTrains(), 2);
  for (TrainSwitchMain* s : switches) EXPECT_TRUE(s->available);
  // A run takes one from the count and the switches; the path's end puts it back.
  TorvaScript::Deliver(*trainA, nullptr, 21, 0);  // by hand: switch B's message
  EXPECT_EQ(trainA->state, 2);
  EXPECT_EQ(TrainMain::StoppedTrains(), 1);
  EXPECT_FALSE(Hidden(trainA->GetNode()));
  EXPECT_EQ(ClipOf(trainA->GetNode()), "train_aa_path2a");
  for (TrainSwitchMain* s : switches) EXPECT_FALSE(s->available);
  trainA->OnAnimationFinished();  // by hand: the path's end
  EXPECT_EQ(trainA->state, 0);
  EXPECT_TRUE(Hidden(trainA->GetNode()));
  EXPECT_EQ(TrainMain::StoppedTrains(), 2);
  EXPECT_EQ(CountDeliveries(switches[1], arena::kSwitchBackUp), 1u);
  // A new train starts the count again.
  MakeOn<Train_AbMain>("train_ab2", ModelHandle());
  EXPECT_EQ(TrainMain::StoppedTrains(), 0);
}

TEST_F(ArenaTest, ACrunchHitsTheDollOnlyRisingArmedWithTheHeroAliveWithinTwo) {
  MakeSwitches();
  struct Case {
    bool rising;
    bool armed;
    float distance;
    bool alive;
  };
  std::vector<Case> cases;
  for (bool rising : {true, false}) {
    for (bool armed : {true, false}) {
      for (float distance : {1.9f, 2.1f}) {
        for (bool alive : {true, false}) cases.push_back({rising, armed, distance, alive});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rising << c.armed << c.distance << c.alive);
    MakeTrains(Vector3(0.0f, 0.0f, 5.0f));
    TorvaScript::Deliver(*trainA, nullptr, 20, 0);  // by hand: switch A's message
    TorvaScript::Deliver(*trainB, nullptr, 20, 0);  // by hand: as above
    TorvaScript::Deliver(*trainA, nullptr, arena::kTrainArmCrunch, c.armed ? 1 : 0);  // by hand: the crash region
    trainA->GetNode()->SetPosition(Vector3());
    trainB->GetNode()->SetPosition(Vector3());  // placed by hand: this case tests one behaviour alone
    static_cast<GatorNode*>(trainA->GetNode())->SetAnimationSpeed(0.5f);
    static_cast<GatorNode*>(trainB->GetNode())->SetAnimationSpeed(0.5f);
    hero->SetPosition(Vector3(0.0f, 0.0f, 5.0f + c.distance));  // placed by hand: the ride
    hero->health = c.alive ? 5 : 0;
    hero->controlEnabled = true;
    doll->log.clear();
    trainA->OnAnimationEvent("traincrunch", c.rising ? 1.0f : 0.0f, c.rising ? 0.0f : 1.0f, 0);  // by hand: the path's event
    const bool hits = c.rising && c.armed && c.distance < 2.0f && c.alive;
    EXPECT_EQ(doll->log.size(), hits ? 1u : 0u);
    EXPECT_EQ(switches[0]->used, hits);
    EXPECT_EQ(Hidden(pads[0]->GetNode()), hits);
    EXPECT_EQ(hero->controlEnabled, !hits);
    EXPECT_EQ(CurrentCamera(), hits ? "camera_dollydamage1" : "taddocam");
    if (hits) {
      EXPECT_EQ(hero->GetScript()->GetClassName(), "noscript");
    }
    // A rising event sets both trains back to full speed, whatever else.
    const float speed = c.rising ? 1.0f : 0.5f;
    EXPECT_FLOAT_EQ(static_cast<GatorNode*>(trainA->GetNode())->GetAnimationSpeed(), speed);
    EXPECT_FLOAT_EQ(static_cast<GatorNode*>(trainB->GetNode())->GetAnimationSpeed(), speed);
    // Reset for the next case.
    if (hits) hero->PopScript();
    RestorePlayerCamera(0.0f);
    for (TorvaScript* script : switches) static_cast<TrainSwitchMain*>(script)->used = false;
    pads[0]->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
    manager.RemoveCritter("train_aa");
    manager.RemoveCritter("train_ab");
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(ArenaTest, ALockedSwitchLoadsPulledAndStaysPulled) {
  MakeSwitches();
  const std::unique_ptr<TextData> saved = TextData::CreateFromText("[s] { locked = 1; }", "saved");
  switches[1]->LoadVariables(*saved->FindSection("s"));
  ZoneLoaded(switches[1]);
  EXPECT_TRUE(switches[1]->used);
  EXPECT_EQ(switches[1]->state, TrainSwitchMain::kStatePulled);
  EXPECT_EQ(ClipOf(switches[1]->GetNode()), "switchstarttrain_down");
  EXPECT_FLOAT_EQ(static_cast<GatorNode*>(switches[1]->GetNode())->GetAnimationSpeed(), 0.0f);
  // Its pad, saved while it faded out at the win, is taken away.
  EXPECT_EQ(CountDeliveries(pads[1], ActivatorMain::kMessageKill), 1u);
  for (int32_t number : {arena::kSwitchBackUp, arena::kSwitchTrainsStopped}) {
    TorvaScript::Deliver(*switches[1], nullptr, number, 0);  // by hand: the trains' messages
    EXPECT_EQ(switches[1]->state, TrainSwitchMain::kStatePulled);
  }
  EXPECT_EQ(switches[1]->SaveVariables(), "\t\tlocked = 1;\n");
  // An unlocked one goes back up and keeps its pad.
  ZoneLoaded(switches[0]);
  EXPECT_EQ(CountDeliveries(pads[0], ActivatorMain::kMessageKill), 0u);
  switches[0]->SetState(TrainSwitchMain::kStatePulled);
  TorvaScript::Deliver(*switches[0], nullptr, arena::kSwitchBackUp, 0);  // by hand: as above
  EXPECT_EQ(switches[0]->state, TrainSwitchMain::kStateUp);
  TorvaScript::Deliver(*switches[0], nullptr, arena::kSwitchLocked, 0);  // by hand: the won battle
  EXPECT_EQ(switches[0]->SaveVariables(), "\t\tlocked = 1;\n");
}

TEST_F(ArenaTest, ThePullSendsTheTrainsTheHintOnceAVisitAndTheTourStepsZeroForMissingPaths) {
  MakeSwitches();
  MakeTrains();
  ZoneLoaded(trainA);
  ZoneLoaded(trainB);
  auto* zoneNode = MakeRegion("boltroidbattle", "boltroidbattle");
  auto* zone = dynamic_cast<BoltroidBattleRegionMain*>(zoneNode->GetScript());
  ASSERT_NE(zone, nullptr);
  zone->OnEnter(hero);  // by hand: the zone's start
  EXPECT_EQ(PreparedMusic(), "dollyprelude");
  EXPECT_EQ(BoltroidBattleRegionMain::Find(), zone);
  auto* pad = pads[0]->GetNode();
  pad->SetPosition(Vector3(1.0f, 0.0f, 2.0f));  // placed by hand: this case tests one behaviour alone
  pad->SetRotation(Quaternion::FromDirection(Vector3(1.0f, 0.0f, 0.0f)));
  for (int pull = 0; pull < 2; ++pull) {
    SCOPED_TRACE(pull);
    ASSERT_TRUE(switches[0]->IsActivatable());
    switches[0]->Activate();  // by hand: the pad's use
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_GT(hero->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)).x, 0.99f);
    EXPECT_FALSE(hero->controlEnabled);
    EXPECT_FALSE(switches[0]->IsActivatable());
    EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_bm_db_01"});
    ASSERT_TRUE(RunUntil([&] { return trainA->state == 1; }, 2.0f, {switches[0]}));
    EXPECT_EQ(trainB->state, 1);
    // The cameras here fly no path: each step of the tour takes no time.
    ASSERT_TRUE(RunUntil([&] { return hero->controlEnabled; }, 0.5f, {switches[0]}));
    EXPECT_EQ(CurrentCamera(), "taddocam");
    hero->PopScript();
    trainA->OnAnimationFinished();  // by hand: the paths' ends
    trainB->OnAnimationFinished();  // by hand: as above
    EXPECT_EQ(switches[0]->state, TrainSwitchMain::kStateUp);
  }
  // A new arena start hints again.
  auto* again = dynamic_cast<BoltroidBattleRegionMain*>(MakeRegion("boltroidbattle", "boltroidbattle2")->GetScript());
  ASSERT_NE(again, nullptr);
  zone->switchHintPlayed = false;  // by hand: as a new start sets it
  switches[0]->Activate();  // by hand: the pad's use
  EXPECT_EQ(voice.lines.size(), 2u);
}

TEST_F(ArenaTest, TheRegionsBeginTheBattleAndArmTheCrash) {
  MakeTrains();
  auto* begin = dynamic_cast<BattleBeginRegionMain*>(MakeRegion("BattleBegin", "battlebegin")->GetScript());
  auto* crash = dynamic_cast<TrainCollideRegionMain*>(MakeRegion("TrainCollide", "traincollide")->GetScript());
  ASSERT_NE(begin, nullptr);
  ASSERT_NE(crash, nullptr);
  ZoneLoaded(hatch);
  begin->OnEnter(hero);  // by hand: the hero walks in
  EXPECT_TRUE(doll->log.empty());
  SetPreludeTriggered(true);
  begin->OnEnter(trainA->GetNode());  // by hand: a train is not the hero
  EXPECT_TRUE(doll->log.empty());
  begin->OnEnter(hero);  // by hand: the hero walks in
  EXPECT_EQ(doll->log.size(), 1u);
  EXPECT_NE(doll->log[0].find(" 22"), std::string::npos);
  EXPECT_EQ(hatch->state, BasicDoorMain::kStateClosing);

  crash->OnEnter(hero);  // by hand: the ride comes in
  EXPECT_TRUE(trainA->crunchArmed);
  EXPECT_FALSE(static_cast<CollidableNode*>(trainA->GetNode())->IsCollisionEnabled());
  EXPECT_FALSE(static_cast<CollidableNode*>(trainB->GetNode())->IsCollisionEnabled());
  // A hero riding the red train's deck is not dropped through it.
  crash->OnExit(hero);  // by hand: and out
  hero->onPlatform = true;
  hero->SetPosition(Vector3(0.1f, 0.05f, 5.0f));  // placed by hand: on the deck over the "move" bone
  crash->OnEnter(hero);  // by hand: the ride comes in
  EXPECT_TRUE(trainA->crunchArmed);
  EXPECT_TRUE(static_cast<CollidableNode*>(trainA->GetNode())->IsCollisionEnabled());
  EXPECT_FALSE(trainA->collisionFlag);
  // Anything else crossing the region, such as the doll's grenades, leaves the crash as it is.
  crash->OnExit(trainB->GetNode());  // by hand: something else leaves mid-ride
  EXPECT_TRUE(trainA->crunchArmed);
  EXPECT_FALSE(trainA->collisionFlag);
  crash->OnExit(hero);  // by hand: and out
  EXPECT_FALSE(trainA->crunchArmed);
  EXPECT_TRUE(static_cast<CollidableNode*>(trainA->GetNode())->IsCollisionEnabled());
  EXPECT_TRUE(static_cast<CollidableNode*>(trainB->GetNode())->IsCollisionEnabled());
  crash->OnEnter(trainB->GetNode());  // by hand: something else comes in
  crash->OnEnter(nullptr);
  EXPECT_FALSE(trainA->crunchArmed);
  EXPECT_TRUE(trainA->collisionFlag);
}

TEST_F(ArenaTest, TheHatchIsOpenAtEveryLoadAndRespawn) {
  for (int32_t number : {6, 2}) {
    hatch->SetState(BasicDoorMain::kStateClosed);
    TorvaScript::Deliver(*hatch, nullptr, number, 0);  // by hand: the load's or the respawn's broadcast
    EXPECT_EQ(hatch->state, BasicDoorMain::kStateOpen);
  }
  TorvaScript::Deliver(*hatch, nullptr, BasicDoorMain::kMessageCloseToo, 0);  // by hand: the battle begins
  EXPECT_EQ(hatch->state, BasicDoorMain::kStateClosing);
}

}  // namespace
