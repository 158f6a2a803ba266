// Tin toy terror: the chandelier the floor switches work (its scroll and tick, the reverse
// while closing, its linked critters) and the two switches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "levels/manorhouse/tintoyterror/TinToyTerror.h"
#include "scene/SoundNode.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// Works the chandelier through its door states with calls and messages made by hand, and checks
// the two floor switches that target it. The fixture registers a "lamp" that logs what it hears
// and links it to the chandelier, which starts closed. Tests then open, close or reverse it and
// compare the state, the texture scroll on its model, the tick sound and the lamp's log. The
// scroll scales are set on the node before the script exists, because the script takes its base
// rates from there.
class TinToyTerrorTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"chandelier_open", "chandelier_close", "switch_bathroom_press", "switch_diningroom_press"};
  }
  std::vector<std::string> Sounds() const override { return {"timertik"}; }

  void SetUp() override {
    ManorFixture::SetUp();
    lamp = Make<RecordingTarget>("lamp");
    auto* node = new Critter();
    node->SetName("chandelier");
    // An empty bone name gives a model with the root bone alone, which is enough to play the
    // clips.
    node->SetModel(BoneModel("", Vector3()));
    node->SetUVScrollScale(0.25f, -0.5f);
    Scene().AddNode(node, 0);
    manager.RegisterCritter("chandelier", node);
    chandelier = new ChandelierMain(node);
    node->AttachScript(chandelier);
    chandelier->linked = {"lamp"};
    chandelier->SetState(BasicDoorMain::kStateClosed);
    model = node;
    // Emptied last, so messages sent while the closed state was being set do not count in the
    // tests.
    lamp->log.clear();
  }

  // Log lines are the sender's name and the message number, so this counts the 8s from the
  // chandelier and leaves out other messages.
  size_t LampHeard() const {
    size_t count = 0;
    for (const std::string& line : lamp->log) count += line == "chandelier 8" ? 1 : 0;
    return count;
  }

  RecordingTarget* lamp = nullptr;
  ChandelierMain* chandelier = nullptr;
  GatorNode* model = nullptr;
};

TEST_F(TinToyTerrorTest, TheScrollRunsForwardsOpeningBackwardsClosingAndTheTickSoundsWhileOpen) {
  EXPECT_NE(model->GetFlags() & ChandelierMain::kNoOcclusionQuery, 0u);
  EXPECT_EQ(chandelier->scrollU, 0.25f);
  EXPECT_EQ(chandelier->scrollV, -0.5f);
  EXPECT_FALSE(model->IsUVScrolling());
  EXPECT_EQ(chandelier->tick.Get(), nullptr);

  chandelier->Activate();
  EXPECT_EQ(chandelier->state, BasicDoorMain::kStateOpening);
  EXPECT_TRUE(model->IsUVScrolling());
  EXPECT_EQ(model->GetUVScrollScale(0), 0.25f);
  EXPECT_EQ(model->GetUVScrollScale(1), -0.5f);
  ASSERT_TRUE(RunUntil([&] { return chandelier->state == BasicDoorMain::kStateOpen; }, 1.0f, {chandelier}));
  EXPECT_FALSE(model->IsUVScrolling());
  ASSERT_NE(chandelier->tick.Get(), nullptr);

  TorvaScript::Deliver(*chandelier, nullptr, 8, 0);  // by hand: a switch's return
  EXPECT_EQ(chandelier->state, BasicDoorMain::kStateClosing);
  EXPECT_TRUE(model->IsUVScrolling());
  // Closing uses the base rates with their signs turned: 0.25 becomes -0.25 and -0.5 becomes 0.5.
  EXPECT_EQ(model->GetUVScrollScale(0), -0.25f);
  EXPECT_EQ(model->GetUVScrollScale(1), 0.5f);
  ASSERT_TRUE(RunUntil([&] { return chandelier->state == BasicDoorMain::kStateClosed; }, 1.0f, {chandelier}));
  EXPECT_FALSE(model->IsUVScrolling());
  EXPECT_EQ(chandelier->tick.Get(), nullptr);
}

TEST_F(TinToyTerrorTest, ASwitchWhileClosingReversesAtFourTimesAndOpensAgainWithItsTick) {
  chandelier->SetState(BasicDoorMain::kStateOpen);
  TorvaScript::Deliver(*chandelier, nullptr, 8, 0);  // by hand: a switch's return
  // Plays 0.2 s of the 0.5 s closing clip, so the reversal starts from partway through.
  Run(0.2f, {chandelier});
  ASSERT_EQ(chandelier->state, BasicDoorMain::kStateClosing);
  lamp->log.clear();
  chandelier->Activate();
  EXPECT_EQ(chandelier->state, BasicDoorMain::kStateOpening);
  // The closing clip, backwards at four times its rate.
  ASSERT_NE(model->GetAnimation(), nullptr);
  EXPECT_EQ(ClipOf(model), "chandelier_close");
  EXPECT_FALSE(model->GetAnimation()->IsForward());
  EXPECT_EQ(model->GetAnimationSpeed(), 4.0f);
  EXPECT_TRUE(model->IsUVScrolling());
  // The scroll runs at four times the base rates, in step with the clip: 4 x 0.25 = 1 and 4 x -0.5
  // = -2.
  EXPECT_EQ(model->GetUVScrollScale(0), 1.0f);
  EXPECT_EQ(model->GetUVScrollScale(1), -2.0f);
  EXPECT_EQ(LampHeard(), 1u);
  // Back to the clip's start a quarter as long as it took to get there.
  ASSERT_TRUE(RunUntil([&] { return chandelier->state == BasicDoorMain::kStateOpen; }, 0.1f, {chandelier}));
  EXPECT_NE(chandelier->tick.Get(), nullptr);
  EXPECT_FALSE(model->IsUVScrolling());
}

TEST_F(TinToyTerrorTest, ASecondSwitchWhileOpenLeavesItOpenAndTheLinkedHearEightTwice) {
  chandelier->SetState(BasicDoorMain::kStateOpen);
  lamp->log.clear();
  chandelier->Activate();
  EXPECT_EQ(chandelier->state, BasicDoorMain::kStateOpen);
  // The state does not change, yet a use while open still reaches the linked critter, and does so
  // twice.
  EXPECT_EQ(LampHeard(), 2u);
  // A return passes the close on to the linked as well.
  lamp->log.clear();
  TorvaScript::Deliver(*chandelier, nullptr, 8, 0);  // by hand: a switch's return
  EXPECT_GE(LampHeard(), 1u);
}

TEST_F(TinToyTerrorTest, TheFloorSwitchesPressTheirClipsTargetTheChandelierAndStayReady) {
  struct Case {
    const char* name;
    const char* clip;
  };
  for (const Case& c : {Case{"switch_bathroom", "switch_bathroom_press"}, Case{"switch_diningRoom", "switch_diningroom_press"}}) {
    SCOPED_TRACE(c.name);
    FloorSwitchMain* floorSwitch = nullptr;
    // Each switch has a class of its own, which supplies its clip name, so the class is picked
    // here by the critter's name.
    if (std::string(c.name) == "switch_bathroom") {
      floorSwitch = Make<Switch_bathroomMain>(c.name);
    } else {
      floorSwitch = Make<Switch_diningRoomMain>(c.name);
    }
    EXPECT_EQ(floorSwitch->downClipName, c.clip);
    EXPECT_TRUE(floorSwitch->downClip);
    EXPECT_TRUE(floorSwitch->upClipName.empty());
    EXPECT_EQ(floorSwitch->resetTime, 1.0f);
    EXPECT_EQ(floorSwitch->target, "chandelier");
    // Set to false by hand to show that one frame of the switch's own update makes it true again.
    floorSwitch->mayReturn = false;
    Frame({floorSwitch});
    EXPECT_TRUE(floorSwitch->mayReturn);
  }
}

}  // namespace
