/*
 * Plays a mystery box and a golden june bug against each other and checks the state each ends up
 * in. Activating the box starts the bug's run, and the bug's escape, catch or reset travels back
 * to the box, so the tests often act on one and check the other. The page count of the current
 * level must be set before the level-loaded message is sent, because the box's answer depends on
 * it. Clip ends and clip events are delivered by hand, while the fade and the cut-away run on real
 * frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PickupTestSupport.h"
#include "core/LevelManager.h"
#include "scene/ScriptManager.h"
#include "shared/GoldenJuneBugMain.h"
#include "shared/MysteryBoxMain.h"

namespace {

using pickup_test::PickupFixture;

class MysteryBoxTest : public PickupFixture {
 protected:
  void SetUp() override {
    PickupFixture::SetUp();
    box = Spawn<MysteryBoxMain>("mysterybox", "MysteryBox", Vector3(1.0f, 0.0f, 0.0f));
    bug = Spawn<GoldenJuneBugMain>("GoldenJuneBug", "GoldenJuneBug");
    // Spawn gives null when the critter got a script of another class. A fatal failure in SetUp
    // keeps the test body from running, so the tests use both pointers unchecked.
    ASSERT_NE(box, nullptr);
    ASSERT_NE(bug, nullptr);
  }

  // The level-loaded message with no page left: the box is out and usable.
  void ShowBox() {
    // Must come before the message: with pages left, the same message leaves the box hidden.
    levels->currentLevel->progress.PagesRemaining = 0;
    box->HandleMessage(nullptr, MysteryBoxMain::kMessageLevelLoaded, MessageArgument());
  }

  MysteryBoxMain* box = nullptr;
  GoldenJuneBugMain* bug = nullptr;
};

TEST_F(MysteryBoxTest, TheBoxStaysHiddenWhilePagesRemain) {
  levels->currentLevel->progress.PagesRemaining = 2;
  box->HandleMessage(nullptr, MysteryBoxMain::kMessageLevelLoaded, MessageArgument());
  EXPECT_EQ(box->state, MysteryBoxMain::kHidden);
  EXPECT_TRUE(box->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_FALSE(box->IsActivatable());
  box->HandleMessage(bug, MysteryBoxMain::kMessageBugEscaped, MessageArgument());
  EXPECT_EQ(box->state, MysteryBoxMain::kHidden) << "an escape does not show a hidden box";
}

TEST_F(MysteryBoxTest, TheLastPageBringsTheBoxOutFadingToHalfOpacityOverASecond) {
  levels->currentLevel->progress.PagesRemaining = 0;
  box->HandleMessage(nullptr, MysteryBoxMain::kMessageAppear, MessageArgument());
  EXPECT_EQ(box->state, MysteryBoxMain::kFadingIn);
  EXPECT_EQ(Heard("intboxapp"), 1u);
  EXPECT_NE(hero->GetScript(), nullptr) << "held still by a plain script";
  // 29 frames of 1/30 s are 0.97 s, just short of the fade's end; two more make 1.03 s, with a
  // frame to spare for rounding in the summed steps.
  for (int frame = 0; frame < 29; ++frame) Frame(kStep, box);
  EXPECT_EQ(box->state, MysteryBoxMain::kFadingIn);
  for (int frame = 0; frame < 2; ++frame) Frame(kStep, box);
  EXPECT_EQ(box->state, MysteryBoxMain::kUsable);
  // Half of the full 255, rounded down.
  EXPECT_EQ(box->GetNode()->GetParamInt(0), 127u);
  EXPECT_TRUE(box->IsActivatable());
  // The cut-away ends after 2 s and gives the hero back.
  for (int frame = 0; frame < 31; ++frame) Frame(kStep, box);
  EXPECT_EQ(hero->GetScript(), nullptr);
}

TEST_F(MysteryBoxTest, TwoEscapesBringTheBoxBackTwiceAndEachUseRestartsTheRun) {
  ShowBox();
  int returns = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(box->IsActivatable());
    box->Activate();
    EXPECT_EQ(box->state, MysteryBoxMain::kOpened);
    EXPECT_EQ(bug->state, GoldenJuneBugMain::kRunning);
    EXPECT_FALSE(bug->GetNode()->TestFlags(TorvaSceneNode::kFlagHidden));
    // The path clip ran out: the bug got away.
    bug->OnAnimationFinished();
    // The test sends the box nothing here: the bug must report its own escape for the box to be
    // usable again, and the next pass relies on that.
    EXPECT_EQ(bug->state, GoldenJuneBugMain::kHidden);
    if (box->state == MysteryBoxMain::kUsable) ++returns;
  }
  EXPECT_EQ(returns, 2);
  EXPECT_TRUE(box->IsAlive());
}

TEST_F(MysteryBoxTest, TheBugIsCaughtOnlyWhileVulnerableAndAddsABeadBar) {
  ShowBox();
  // Starting values that the catch has to change: two bars become three, 12 beads become the full
  // 150, and the whammy turns ready.
  hero->SetBeadBarCount(2);
  hero->fields.beads = 12;
  hero->whammyReady = false;
  box->Activate();
  bug->OnCollidedBy(0, hero, nullptr);
  EXPECT_TRUE(bug->IsAlive()) << "not catchable yet";
  EXPECT_EQ(hero->beadBars, 2);

  // The event's numbers open and close the catch: 1 and 0 make the bug catchable, 0 and 1 set it
  // running again. It is opened a second time below so that the next touch counts.
  bug->OnAnimationEvent("pause", 1.0f, 0.0f, 0);
  EXPECT_EQ(bug->state, GoldenJuneBugMain::kCatchable);
  bug->OnAnimationEvent("pause", 0.0f, 1.0f, 0);
  EXPECT_EQ(bug->state, GoldenJuneBugMain::kRunning);
  bug->OnAnimationEvent("pause", 1.0f, 0.0f, 0);

  AreaProgress& progress = levels->currentLevel->progress;
  progress.JuneBugsRemaining = 1;
  bug->OnCollidedBy(0, hero, nullptr);
  EXPECT_FALSE(bug->IsAlive());
  EXPECT_EQ(hero->beadBars, 3);
  EXPECT_EQ(hero->maxBeads, 150);
  EXPECT_EQ(hero->fields.beads, 150);
  EXPECT_TRUE(hero->whammyReady);
  EXPECT_EQ(progress.JuneBugsFound, 1);
  EXPECT_EQ(progress.JuneBugsRemaining, 0);
  EXPECT_EQ(pickupUi.Count("fly skulls"), 1u);
  EXPECT_EQ(Heard("intbugcaut"), 1u);
  EXPECT_FALSE(box->IsAlive()) << "the box ends with the catch";
}

TEST_F(MysteryBoxTest, AMissingPathNameUsesTheAreaNameAsTextNeverAsAFormat) {
  // Used as a format string, this name would make %s and %n look for arguments that do not exist.
  // Used as text, it lands unchanged between "goldenjunebug_" and "_path".
  levels->currentLevel->areaName = "100%s%n";
  GoldenJuneBugMain* other = Spawn<GoldenJuneBugMain>("otherbug", "GoldenJuneBug");
  ASSERT_NE(other, nullptr);
  std::unique_ptr<TextData> empty = TextData::CreateFromText("", "bug");
  other->LoadVariables(*empty);
  EXPECT_EQ(other->animName, "goldenjunebug_100%s%n_path");
  EXPECT_NE(other->SaveVariables().find("\t\tanimname = goldenjunebug_100%s%n_path;\n"), std::string::npos);
  // A saved name wins over the one built from the area, which is still the odd one here.
  std::unique_ptr<TextData> saved = TextData::CreateFromText("animname = goldenjunebug_bayou_path;", "bug");
  other->LoadVariables(*saved);
  EXPECT_EQ(other->animName, "goldenjunebug_bayou_path");
}

// A critter named after the box that is not one, as its pad may be: it hears nothing of
// what the box, the bug and the pages counter tell the box.
class BoxNeighbourMain : public TorvaScript {
 public:
  explicit BoxNeighbourMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { heard.push_back(number); }
  std::vector<int32_t> heard;
};

TEST_F(MysteryBoxTest, TheMessagesForTheBoxReachBoxesAloneNotCrittersNamedAfterThem) {
  // The registered name is the critter's type with Main added, which is how the spawn below comes
  // to get this class.
  ScriptManager::Instance().RegisterClass("boxNeighbourMain", [](TorvaSceneNode* node) -> TorvaScript* {
    return new BoxNeighbourMain(node);
  });
  auto* pad = Spawn<BoxNeighbourMain>("MysteryBoxPad", "boxNeighbour");
  ASSERT_NE(pad, nullptr);
  // The last page counted.
  levels->currentLevel->progress.PagesRemaining = 0;
  // Sent through the class rather than to the box directly, so that the choice of receivers is
  // what gets tested.
  MysteryBoxMain::SendToBoxes(nullptr, MysteryBoxMain::kMessageAppear);
  EXPECT_EQ(box->state, MysteryBoxMain::kFadingIn);
  // Out, and the cut-away over.
  for (int frame = 0; frame < 70; ++frame) Frame(kStep, box);
  ASSERT_EQ(box->state, MysteryBoxMain::kUsable);
  // The bug gets away once, then is caught.
  box->Activate();
  bug->OnAnimationFinished();
  EXPECT_EQ(box->state, MysteryBoxMain::kUsable);
  box->Activate();
  // The clip's event sent by hand, as above: tests the box's answer alone.
  bug->OnAnimationEvent("pause", 1.0f, 0.0f, 0);
  bug->OnCollidedBy(0, hero, nullptr);
  EXPECT_FALSE(box->IsAlive());
  // The streamed front() is evaluated only when the check fails, and then the list has an entry to
  // show.
  EXPECT_TRUE(pad->heard.empty()) << pad->heard.front();
}

TEST_F(MysteryBoxTest, AResetDuringTheRunHidesTheBugAndBringsTheBoxBack) {
  ShowBox();
  box->Activate();
  // The bug passes the reset on as it does an escape, so a run cut short does not leave the box
  // opened for good.
  bug->HandleMessage(nullptr, GoldenJuneBugMain::kMessageReset, MessageArgument());
  EXPECT_EQ(bug->state, GoldenJuneBugMain::kHidden);
  EXPECT_EQ(box->state, MysteryBoxMain::kUsable);
}

}  // namespace
