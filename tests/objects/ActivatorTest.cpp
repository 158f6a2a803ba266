#include "objects/ActivatorMain.h"

#include <gtest/gtest.h>

#include <string>

#include "UsePadTestSupport.h"
#include "foundation/TextData.h"
#include "objects/BasicDoorMain.h"

namespace {

using use_pad_test::RecordingMain;

// A pad at the origin whose target is "gate", and a hero beside it.
class ActivatorFixture : public use_pad_test::UsePadFixture {
 protected:
  void SetUp() override {
    UsePadFixture::SetUp();
    Textures();
    padNode = MakeCritter("pad");
    pad = Attach<ActivatorMain>(padNode);
    pad->target = "gate";
    heroNode = MakeHero(Vector3(3.0f, 0.0f, 0.0f));
  }

  // One frame of the pad's update.
  void Frame(float dt = 1.0f / 30.0f) {
    Advance(dt);
    if (pad->IsAlive()) pad->Update();
  }

  void StepOn() {
    heroNode->SetPosition(Vector3(0.05f, 0.0f, 0.0f));
    Frame();
  }

  Critter* padNode = nullptr;
  ActivatorMain* pad = nullptr;
  Critter* heroNode = nullptr;
};

using ActivatorMainTest = ActivatorFixture;

TEST_F(ActivatorMainTest, ANewPadBlendsAtFullOpacityAndUpdatesEachFrame) {
  EXPECT_EQ(pad->state, ActivatorMain::kStateOff);
  EXPECT_TRUE(padNode->TestFlags(TorvaSceneNode::kFlagTranslucent));
  EXPECT_TRUE(padNode->TestFlags(0x200));
  EXPECT_EQ(padNode->GetParamInt(0), 255u);
  EXPECT_GT(pad->GetUpdateCount(), 0);
  EXPECT_TRUE(pad->IsActivatable());
}

// The hero is on the pad only strictly inside 0.16 units, measured in three dimensions.
TEST_F(ActivatorMainTest, TheHeroIsOnThePadOnlyStrictlyWithinReach) {
  struct Case {
    Vector3 at;
    int32_t state;
  };
  const Case cases[] = {
      {{0.16f, 0.0f, 0.0f}, ActivatorMain::kStateOff},
      {{0.0f, 0.0f, -0.16f}, ActivatorMain::kStateOff},
      {{0.0f, 0.16f, 0.0f}, ActivatorMain::kStateOff},
      {{0.159f, 0.0f, 0.0f}, ActivatorMain::kStateBad},
      {{0.0f, 0.1f, 0.1f}, ActivatorMain::kStateBad},
      {{0.0f, 0.0f, 0.0f}, ActivatorMain::kStateBad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << " " << c.at.z);
    heroNode->SetPosition(c.at);
    Frame();
    EXPECT_EQ(pad->state, c.state);
    EXPECT_EQ(HeroTarget(), c.state == ActivatorMain::kStateOff ? "" : "!");
  }
}

// What decides between the bad and the on look: the target must exist, its top script
// answer IsActivatable, and the pad be enabled.
TEST_F(ActivatorMainTest, OnlyAnEnabledPadWithAnActivatableTargetIsOn) {
  struct Case {
    const char* name;
    bool makeTarget;
    bool withScript;
    bool activatable;
    bool enabled;
    int32_t state;
  };
  const Case cases[] = {
      {"missing target", false, false, false, true, ActivatorMain::kStateBad},
      {"target without a script", true, false, false, true, ActivatorMain::kStateBad},
      {"target not activatable", true, true, false, true, ActivatorMain::kStateBad},
      {"pad disabled", true, true, true, false, ActivatorMain::kStateBad},
      {"usable", true, true, true, true, ActivatorMain::kStateOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Critter* gate = c.makeTarget ? MakeCritter("gate", Vector3(0.0f, 0.0f, 5.0f)) : nullptr;
    if (c.withScript) Attach<RecordingMain>(gate, c.activatable);
    pad->enabled = c.enabled;
    ui.log.clear();
    StepOn();
    EXPECT_EQ(pad->state, c.state);
    const bool on = c.state == ActivatorMain::kStateOn;
    EXPECT_EQ(HeroTarget(), on ? "gate" : "!");
    EXPECT_EQ(PadSwap(*padNode), Textures().Get(on ? "activatorOn" : "activatorBad"));
    const std::vector<std::string> shown = {"clear 0", "add usepad 0"};
    EXPECT_EQ(ui.log, on ? shown : std::vector<std::string>());

    // Stepping off takes the target and the swap away.
    heroNode->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
    Frame();
    EXPECT_EQ(pad->state, ActivatorMain::kStateOff);
    EXPECT_EQ(HeroTarget(), "");
    EXPECT_EQ(padNode->GetTextureSwaps(), nullptr);
    if (gate != nullptr) manager.RemoveCritter("gate");
  }
}

TEST_F(ActivatorMainTest, ABaseDoorAsTargetIsBad) {
  Critter* gate = MakeCritter("gate", Vector3(0.0f, 0.0f, 5.0f));
  Attach<BasicDoorMain>(gate);
  StepOn();
  EXPECT_EQ(pad->state, ActivatorMain::kStateBad);
  EXPECT_EQ(PadSwap(*padNode), Textures().Get("activatorBad"));
}

// The look changes only when the state does: the text is shown once per stepping on.
TEST_F(ActivatorMainTest, StandingStillShowsTheHintOnce) {
  Attach<RecordingMain>(MakeCritter("gate"), true);
  StepOn();
  Frame();
  Frame();
  EXPECT_EQ(ui.log, (std::vector<std::string>{"clear 0", "add usepad 0"}));
}

TEST_F(ActivatorMainTest, AHiddenPadOrHeroChangesNothing) {
  for (Critter* hidden : {padNode, heroNode}) {
    hidden->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    StepOn();
    EXPECT_EQ(pad->state, ActivatorMain::kStateOff);
    EXPECT_EQ(HeroTarget(), "");
    hidden->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
  manager.SetHero(nullptr);
  StepOn();
  EXPECT_EQ(pad->state, ActivatorMain::kStateOff);
}

TEST_F(ActivatorMainTest, UseLinksThePadToItsTarget) {
  auto* gate = Attach<RecordingMain>(MakeCritter("gate"), true);
  pad->HandleMessage(nullptr, ActivatorMain::kMessageUse, 0);
  EXPECT_EQ(gate->log, (std::vector<std::string>{"pad 7"}));
  // No target: nothing is sent anywhere.
  pad->target = "nobody";
  pad->HandleMessage(nullptr, ActivatorMain::kMessageUse, 0);
  EXPECT_EQ(gate->log.size(), 1u);
}

// 22: faded out over 2 s and kept hidden, the subtree too. 20: faded and removed.
TEST_F(ActivatorMainTest, FadingHidesOrRemovesThePad) {
  auto* child = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  padNode->AddChild(child);
  Attach<RecordingMain>(MakeCritter("gate"), true);
  StepOn();
  ASSERT_EQ(HeroTarget(), "gate");

  pad->HandleMessage(nullptr, ActivatorMain::kMessageFadeAndHide, 0);
  EXPECT_EQ(pad->state, ActivatorMain::kStateFading);
  EXPECT_EQ(HeroTarget(), "");
  EXPECT_TRUE(child->TestFlags(TorvaSceneNode::kFlagTranslucent));
  EXPECT_EQ(child->GetParamInt(0), 255u);
  Frame(1.0f);
  EXPECT_FLOAT_EQ(pad->alpha, 0.5f);
  EXPECT_EQ(padNode->GetParamInt(0), 127u);
  EXPECT_EQ(pad->state, ActivatorMain::kStateFading);
  // The hero on the pad does not bring it back while it fades.
  EXPECT_EQ(HeroTarget(), "");
  Frame(1.0f);
  EXPECT_EQ(pad->state, ActivatorMain::kStateHidden);
  EXPECT_TRUE(pad->IsAlive());
  EXPECT_TRUE(padNode->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(child->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(child->GetParamInt(0), 0u);
  // Hidden for good: the hero standing on it changes nothing.
  padNode->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  Frame();
  EXPECT_EQ(pad->state, ActivatorMain::kStateHidden);
  EXPECT_EQ(HeroTarget(), "");

  Critter* other = MakeCritter("pad2");
  auto* removed = Attach<ActivatorMain>(other);
  removed->HandleMessage(nullptr, ActivatorMain::kMessageFadeOut, 0);
  for (int i = 0; i < 3 && removed->IsAlive(); ++i) {
    Advance(1.0f);
    removed->Update();
  }
  EXPECT_FALSE(removed->IsAlive());
  EXPECT_FALSE(other->IsAlive());
}

TEST_F(ActivatorMainTest, KillingAPadTheHeroStandsOnClearsHisTarget) {
  for (bool usable : {true, false}) {
    SCOPED_TRACE(usable ? "on" : "bad");
    Critter* node = MakeCritter("pad3");
    auto* killed = Attach<ActivatorMain>(node);
    killed->target = usable ? "gate" : "";
    if (usable && manager.FindCritter("gate") == nullptr) Attach<RecordingMain>(MakeCritter("gate"), true);
    heroNode->SetPosition(Vector3());
    Advance(0.1f);
    killed->Update();
    EXPECT_EQ(HeroTarget(), usable ? "gate" : "!");
    killed->HandleMessage(nullptr, ActivatorMain::kMessageKill, 0);
    EXPECT_FALSE(killed->IsAlive());
    EXPECT_EQ(HeroTarget(), "");
    manager.RemoveCritter("pad3");
  }
  // A pad the hero is not on leaves another pad's target alone.
  SetActivatorTarget("door9");
  pad->Kill();
  EXPECT_EQ(HeroTarget(), "door9");
}

// The target is saved and read back; the state is not (the pad works it out again).
TEST_F(ActivatorMainTest, AReloadRestoresTheTargetAndNotTheState) {
  Attach<RecordingMain>(MakeCritter("gate"), true);
  StepOn();
  ASSERT_EQ(pad->state, ActivatorMain::kStateOn);
  const std::string saved = pad->SaveVariables();
  EXPECT_EQ(saved, "\t\ttarget = gate;\n");

  const auto section = TextData::CreateFromText(saved + "\t\tstate = 2;\n", "pad");
  Critter* reloadedNode = MakeCritter("padb");
  auto* reloaded = Attach<ActivatorMain>(reloadedNode);
  reloaded->LoadVariables(*section);
  EXPECT_EQ(reloaded->target, "gate");
  EXPECT_EQ(reloaded->state, ActivatorMain::kStateOff);
  heroNode->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
  reloaded->Update();
  EXPECT_EQ(reloaded->state, ActivatorMain::kStateOff);

  // A name holding what a line cannot carry comes back whole.
  pad->target = "a;b}";
  const std::string escaped = pad->SaveVariables();
  EXPECT_EQ(escaped, "\t\ttarget = a%3Bb%7D;\n");
  reloaded->LoadVariables(*TextData::CreateFromText(escaped, "pad"));
  EXPECT_EQ(reloaded->target, "a;b}");
}

}  // namespace
