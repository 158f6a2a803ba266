// The skeleton jazz guy: his phrases played on the bars to the note timing, requests
// while one plays, the horn cue's end that hands the hero his turn, the zone-loaded
// settling, the try-again and give-up answers with their dialogue, and the solve.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GatekeeperTestSupport.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"

namespace {

using namespace gatekeeper;
using gatekeeper_test::GatekeeperFixture;
using gatekeeper_test::MessageLog;

// A bar that notes when it flashes: (bar, game time).
class FlashLog final : public CritterMain {
 public:
  // Takes the list and the clock by reference, so the six loggers append to one shared list and
  // stamp each entry with the time at the moment of the message.
  FlashLog(TorvaSceneNode* node, std::vector<std::pair<int, double>>& flashes, const double& now, int bar)
      : CritterMain(node), flashes_(flashes), now_(now), bar_(bar) {}
  void HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) override {
    if (number == kBarFlash) flashes_.emplace_back(bar_, now_);
  }

 private:
  // Both references point outside this script, to the test's list and the fixture's clock. They
  // stay valid because TearDown deletes the scene's nodes before the fixture object itself is
  // destroyed.
  std::vector<std::pair<int, double>>& flashes_;
  const double& now_;
  int bar_;
};

// Puts loggers where the real bars would be: critters registered as bar0, bar1 and so on, so a
// flash sent to a bar by name ends up in one list with its time.
class GatekeeperJazzGuyTest : public GatekeeperFixture {
 protected:
  void SetUp() override {
    GatekeeperFixture::SetUp();
    // Starts from an arrival whose fly-through has not been seen. A test that needs the other case
    // clears the locators and reads them again.
    ReadLocators(false);
    for (int i = 0; i < kBarCount; ++i) {
      const std::string name = "bar" + std::to_string(i);
      auto* node = new Critter();
      node->SetName(name);
      Scene().AddNode(node, 0);
      manager.RegisterCritter(name, node);
      node->AttachScript(new FlashLog(node, flashes, clock.time, i));
    }
    jazz = MakeJazzGuy();
    pad = Make<MessageLog>(kJazzPadName);
  }

  // Phrase n played from now; the flashes' times are counted from its start.
  void PlayPhrase(int32_t phrase, float seconds) {
    // Without this, a second phrase in the same test would be checked against the notes of the
    // first.
    flashes.clear();
    start = clock.time;
    // The phrase number travels in the first message and the second one starts it, so the order
    // matters.
    jazz->HandleMessage(nullptr, kJazzPhrase, phrase);
    jazz->HandleMessage(nullptr, kJazzPlayPhrase, 0);
    Run(seconds, {jazz});
  }

  TorvaSceneNode* Collapsed() { return jazz->collapseCritter.Get(); }

  std::vector<std::pair<int, double>> flashes;
  double start = 0.0;
  SkeletonJazzGuyCCMain* jazz = nullptr;
  MessageLog* pad = nullptr;
};

// The fixture's melody 00,1,2,33,444 has its phrase ends at 2, 3, 4, 6 and 9. A phrase plays from
// the very first note up to its end, so phrase 0 is two notes and phrase 4 is all nine.
TEST_F(GatekeeperJazzGuyTest, EachPhraseFlashesItsNotesOnTheBarsToTheTiming) {
  PlayPhrase(0, 1.0f);
  ASSERT_EQ(flashes.size(), 2u);
  EXPECT_EQ(flashes[0].first, 0);
  // The note due at 0 s sounds in the first update, which comes one step after the start.
  EXPECT_NEAR(flashes[0].second - start, switch_test::kStep, 1e-4);
  EXPECT_EQ(flashes[1].first, 0);
  // A note waits for a frame that reaches its time, so the one due at 0.5 s may come up to one
  // step late; 1e-4 absorbs rounding.
  EXPECT_GE(flashes[1].second - start, 0.5 - 1e-4);
  EXPECT_LE(flashes[1].second - start, 0.5 + switch_test::kStep + 1e-4);
  EXPECT_EQ(jazz->GetUpdateCount(), 0);
  EXPECT_EQ(jazz->playbackTime, 0.0f);
  EXPECT_EQ(SoundsPlayed("ccgj_horn01", Collapsed()), 1);

  PlayPhrase(4, 3.0f);
  const std::vector<int> bars = {0, 0, 1, 2, 3, 3, 4, 4, 4};
  ASSERT_EQ(flashes.size(), bars.size());
  for (size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(flashes[i].first, bars[i]) << i;
  // The ninth entry of the timing text is 2250, hence 2.25 s for the last note.
  EXPECT_GE(flashes.back().second - start, 2.25 - 1e-4);
  EXPECT_LE(flashes.back().second - start, 2.25 + switch_test::kStep + 1e-4);
  EXPECT_EQ(SoundsPlayed("ccgj_horn05", Collapsed()), 1);
}

// Phrase 3 has six notes, due at 0, 0.5, 0.75, 1.0, 1.25 and 1.5 s. A single frame of one second
// must catch up on several of them, and the note due at exactly 1.0 s is still expected to wait.
TEST_F(GatekeeperJazzGuyTest, NotesFallingInOneFrameArriveInOrderAndARequestDuringAPhraseIsIgnored) {
  jazz->HandleMessage(nullptr, kJazzPhrase, 3);
  jazz->HandleMessage(nullptr, kJazzPlayPhrase, 0);
  Frame({jazz}, 1.0f);
  // 0, 0.5 and 0.75 s have passed: bars 0, 0 and 1.
  ASSERT_EQ(flashes.size(), 3u);
  EXPECT_EQ((std::vector<int>{flashes[0].first, flashes[1].first, flashes[2].first}), (std::vector<int>{0, 0, 1}));
  // Asked again mid-phrase, by message and by timer: the phrase goes on where it was.
  jazz->HandleMessage(nullptr, kJazzPlayPhrase, 0);
  jazz->OnTimer(kJazzTimerNext);
  // Three notes have sounded, so the index stands at the fourth; a restart would have put it back.
  EXPECT_EQ(jazz->noteIndex, 3);
  Run(1.0f, {jazz});
  // Three notes before and the three left, at 1.0, 1.25 and 1.5 s, make six. A restart could also
  // reach six in this time, so the single horn cue below is what rules it out.
  EXPECT_EQ(flashes.size(), 6u);
  EXPECT_EQ(SoundsPlayed("ccgj_horn04", Collapsed()), 1);
}

TEST_F(GatekeeperJazzGuyTest, APhraseTheMelodyLacksOrATimingTooShortReadsNoTablePastItsEnd) {
  // Out of range: nothing plays.
  for (const int32_t phrase : {5, -1, 200}) {
    // The melody has five phrases, 0 to 4, so 5 is the first number past the end.
    PlayPhrase(phrase, 0.5f);
    EXPECT_TRUE(flashes.empty()) << phrase;
    EXPECT_EQ(jazz->GetUpdateCount(), 0) << phrase;
  }
  // Two times for nine notes: the rest sound at once.
  jazz->noteTimes = {0.0f, 0.5f};
  PlayPhrase(4, 1.0f);
  // With the full timing, phrase 4 would need 2.25 s; all nine notes within one second show that
  // the missing times did not hold any back.
  EXPECT_EQ(flashes.size(), 9u);
  EXPECT_EQ(jazz->GetUpdateCount(), 0);
}

TEST_F(GatekeeperJazzGuyTest, OnlyAHornCueHandsTheHeroHisTurn) {
  // Attached over the hero's base script, so the log hears what is sent to the hero's current
  // script.
  auto* turn = new MessageLog(hero);
  hero->AttachScript(turn);
  jazz->OnSoundFinished("other");
  // One letter short of the ccgj_horn prefix, so it must not count as a horn cue. The mixed-case
  // name further down must.
  jazz->OnSoundFinished("ccgj_hor");
  EXPECT_TRUE(turn->log.empty());
  jazz->OnSoundFinished("CCGJ_Horn03");
  EXPECT_EQ(turn->log, std::vector<int32_t>{kJamYourTurn});
  // The double passes its cue's end on.
  Collapsed()->GetScript()->OnSoundFinished("ccgj_horn01");
  EXPECT_EQ(turn->log.size(), 2u);
}

TEST_F(GatekeeperJazzGuyTest, TheZoneLoadedMessageSettlesHimByTheArrivalsFlyThrough) {
  // Before the fly-through: he stands, his pad hidden until the welcome ends.
  jazz->HandleMessage(nullptr, kMessageZoneLoaded, 0);
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kStanding);
  EXPECT_TRUE(Hidden(pad->GetNode()));
  EXPECT_FALSE(Hidden(jazz->GetNode()));
  EXPECT_TRUE(Hidden(Collapsed()));

  locators->Clear();
  ReadLocators(true);
  // Shows the pad by hand, since the first half left it hidden. The second zone-loaded message
  // must then leave it visible.
  pad->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  jazz->HandleMessage(nullptr, kMessageZoneLoaded, 0);
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  EXPECT_FALSE(Hidden(pad->GetNode()));
  EXPECT_TRUE(Hidden(jazz->GetNode()));
  EXPECT_FALSE(Hidden(Collapsed()));
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(Collapsed())), "skeletonjazzguycollapse_idle");
}

// The pad is hidden beforehand so that its return is a visible change. The first Activate puts the
// jam script on the hero, and giving up must take it off again.
TEST_F(GatekeeperJazzGuyTest, GivingUpEndsTheJamUnsolvedWithThePadBackAndHeCanStartAgain) {
  pad->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  jazz->SetState(SkeletonJazzGuyCCMain::kCollapsed);
  jazz->Activate();
  auto* jam = dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript());
  ASSERT_NE(jam, nullptr);
  EXPECT_EQ(CurrentCamera(), "camera_harppuzzle");
  EXPECT_NE(manager.FindCritter(kPinHitName), nullptr);

  jazz->HandleMessage(nullptr, kJazzGiveUp, 0);
  EXPECT_FALSE(Hidden(pad->GetNode()));
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kGiveUpDialogue);
  EXPECT_EQ(CurrentCamera(), "camera_sjgcomments");
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(Collapsed())), "skeletonjazzguycollapse_gkjamdialogue005");
  Run(1.0f, {jazz, Collapsed()->GetScript()});
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  // The base script on top again means the jam script has left the hero, not merely stopped.
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_TRUE(hero->clipFinished);
  EXPECT_FALSE(Hidden(hero));
  EXPECT_FALSE(jazz->solved);

  jazz->Activate();
  EXPECT_NE(dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()), nullptr);
}

TEST_F(GatekeeperJazzGuyTest, AWrongNoteBringsTheMenuAndTryingAgainReplaysTheFirstPhrase) {
  jazz->SetState(SkeletonJazzGuyCCMain::kCollapsed);
  // Any phrase but the first would do: the return to 0 below then proves a reset.
  jazz->phraseIndex = 3;
  jazz->OnTimer(kJazzTimerWrong);
  int menus = 0;
  // The menu is looked for by type among the root's direct children, and exactly one is expected.
  for (const TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
    if (dynamic_cast<const GatekeeperTryAgainMenu*>(node) != nullptr) ++menus;
  }
  EXPECT_EQ(menus, 1);
  jazz->HandleMessage(nullptr, kJazzTryAgain, 0);
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kTryAgainDialogue);
  EXPECT_EQ(CurrentCamera(), "camera_sjgcomments");
  Run(0.6f, {jazz, Collapsed()->GetScript()});
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
  EXPECT_EQ(CurrentCamera(), "camera_harppuzzle");
  EXPECT_EQ(jazz->phraseIndex, 0);
  EXPECT_EQ(SoundsPlayed("ccgj_horn01", Collapsed()), 1);
}

TEST_F(GatekeeperJazzGuyTest, SolvingRetiresThePadStartsTheGatesOpeningAndLaterUseDoesNothing) {
  jazz->Activate();
  ASSERT_NE(dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript()), nullptr);
  jazz->OnTimer(kJazzTimerSolved);
  EXPECT_TRUE(jazz->solved);
  // Comparing the whole log also proves that the pad heard nothing before the retire message.
  EXPECT_EQ(pad->log, std::vector<int32_t>{kMessagePadRetire});
  EXPECT_EQ(manager.FindCritter(kPinHitName), nullptr);
  bool cutscene = false;
  for (const TorvaSceneNode* node : Scene().GetRoot()->GetChildren()) {
    if (ToLower(node->GetName()) == "thegatesopencutscene") cutscene = true;
  }
  EXPECT_TRUE(cutscene);
  // The solve saves with him, and his use starts nothing any more.
  EXPECT_NE(jazz->SaveVariables().find("solved = 1"), std::string::npos);
  // Whatever script the solve left on the hero is remembered, so the check does not depend on
  // which one it is.
  TorvaScript* top = hero->GetScript();
  jazz->Activate();
  EXPECT_EQ(hero->GetScript(), top);
  jazz->HandleMessage(nullptr, kMessageZoneLoaded, 0);
  // The locators still say the fly-through has not been seen, which leaves an unsolved jazz guy
  // standing; being solved takes precedence.
  EXPECT_EQ(jazz->state, SkeletonJazzGuyCCMain::kCollapsed);
}

}  // namespace
