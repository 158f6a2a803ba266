// The hero at the harp and the harp itself: the jam's start, his steps between the six
// positions by pad, stick and key, his strikes checked against the melody, the double's
// strike landing with the bar's cue and the rumble; the bars' glow and flash, their cues
// and open poses, and the gate harp's opening.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GatekeeperTestSupport.h"
#include "core/TaddoGameOptions.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"

namespace {

using namespace gatekeeper;
using gatekeeper_test::GatekeeperFixture;
using gatekeeper_test::MessageLog;
using Jam = TaddoGatekeeperJam;

constexpr uint16_t kPadLeft = 1u << PadButtonNumber::DPadLeft;
constexpr uint16_t kPadRight = 1u << PadButtonNumber::DPadRight;
constexpr uint16_t kPadA = 1u << PadButtonNumber::A;

// The jazz guy as the jam sees him: his messages and his timers as they fire.
class JazzLog final : public MessageLog {
 public:
  using MessageLog::MessageLog;
  void OnTimer(int32_t id) override { timers.push_back(id); }
  std::vector<int32_t> timers;
};

class GatekeeperHarpTest : public GatekeeperFixture {
 protected:
  void SetUp() override {
    GatekeeperFixture::SetUp();
    ReadLocators(false);
    bars = MakeBars();
    jazz = Make<JazzLog>(kJazzGuyName);
    hero->AttachScriptByName("TaddoGatekeeperJam");
    jam = dynamic_cast<Jam*>(hero->GetScript());
    ASSERT_NE(jam, nullptr);
    jam->HandleMessage(nullptr, kJamStart, 0);
    pinHit = manager.FindCritter(kPinHitName);
    ASSERT_NE(pinHit, nullptr);
  }

  void TearDown() override {
    InputDevice& pad = *input->devices[0];
    pad.current = pad.previous = {};
    GatekeeperFixture::TearDown();
  }

  // The player's turn at the position.
  void TurnAt(int32_t position) {
    jam->MoveToBar(position);
    jam->SetState(Jam::kPlaying);
    hero->SetWorldPosition(jam->harpPositions[static_cast<size_t>(position)]);  // placed by hand: this case tests one behaviour alone
  }

  void Pad(uint16_t buttons, float stickX = 0.0f, std::initializer_list<int> keys = {}) {
    PadFrame(Scripts(), buttons, stickX, keys);
  }

  std::vector<TorvaScript*> Scripts() {
    std::vector<TorvaScript*> scripts{jam, pinHit->GetScript()};
    for (BarMain* bar : bars) scripts.push_back(bar);
    return scripts;
  }

  std::vector<BarMain*> bars;
  JazzLog* jazz = nullptr;
  Jam* jam = nullptr;
  Critter* pinHit = nullptr;
};

TEST_F(GatekeeperHarpTest, TheJamStartsAtTheMiddleBarWithTheHeroHiddenBehindHisDouble) {
  EXPECT_EQ(jam->position, 3);
  EXPECT_EQ(jam->state, Jam::kListening);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(3, 0, 4));
  // The glow goes on at the move and off while he listens.
  EXPECT_FALSE(bars[3]->glowing);
  EXPECT_TRUE(Hidden(hero));
  EXPECT_EQ(pinHit->GetParent(), hero);
  EXPECT_FALSE(Hidden(pinHit));
  EXPECT_EQ(jazz->log, std::vector<int32_t>{kJazzPhrase});
  EXPECT_EQ(jazz->arguments, std::vector<intptr_t>{0});
  Run(1.1f, Scripts());
  EXPECT_EQ(jazz->timers, std::vector<int32_t>{kJazzTimerNext});
  // His cue's end gives the turn: the bar in front of him glows.
  jam->HandleMessage(nullptr, kJamYourTurn, 0);
  EXPECT_EQ(jam->state, Jam::kPlaying);
  EXPECT_TRUE(bars[3]->glowing);
  Frame(Scripts(), 0.001f);
  EXPECT_EQ(bars[3]->GetCritter()->GetModel().Get(), Model("barGlow3_base").Get());
}

TEST_F(GatekeeperHarpTest, AHeldPadMovesOneBarASixthOfASecondAndTheEndsHoldHim) {
  TurnAt(3);
  std::vector<int> moveFrames;
  int32_t last = jam->position;
  for (int frame = 0; frame < 30; ++frame) {
    Pad(kPadLeft);
    if (jam->position != last) moveFrames.push_back(frame);
    last = jam->position;
  }
  EXPECT_EQ(jam->position, 0);
  ASSERT_EQ(moveFrames.size(), 3u);
  EXPECT_EQ(moveFrames[1] - moveFrames[0], 6);
  EXPECT_EQ(moveFrames[2] - moveFrames[1], 6);
  EXPECT_EQ(jam->state, Jam::kPlaying);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0, 0, 4));
  // Only the bar he stands at glows.
  EXPECT_TRUE(bars[0]->glowing);
  EXPECT_FALSE(bars[1]->glowing);

  // The stick does as the pad; at 5 a right move does nothing.
  TurnAt(4);
  Run(0.0f, {});
  for (int frame = 0; frame < 20; ++frame) Pad(0, 0.9f);
  EXPECT_EQ(jam->position, 5);
  EXPECT_EQ(jam->state, Jam::kPlaying);
}

TEST_F(GatekeeperHarpTest, AKeyMovesOnlyWhenPressedAgain) {
  TurnAt(3);
  const int32_t left = GetGameOptions().keyLeft;
  Pad(0, 0.0f, {left});
  EXPECT_EQ(jam->position, 2);
  // Held down, not pressed again.
  input->keyHeld[static_cast<size_t>(left)] = true;
  for (int frame = 0; frame < 20; ++frame) Pad(0);
  EXPECT_EQ(jam->position, 2);
  Pad(0, 0.0f, {left});
  Run(0.5f, Scripts());
  EXPECT_EQ(jam->position, 1);
  input->keyHeld[static_cast<size_t>(left)] = false;
}

TEST_F(GatekeeperHarpTest, AStrikeLandsAfterItsDelayWithTheBarsCueAndARumble) {
  TurnAt(0);
  Pad(kPadA);
  EXPECT_EQ(jam->state, Jam::kStriking);
  EXPECT_EQ(jam->playedIndex, 1);
  EXPECT_EQ(ClipOf(pinHit), "taddopinhit_hit");
  EXPECT_EQ(bars[0]->state, BarMain::kIdle);
  Run(0.2f, Scripts());
  EXPECT_EQ(jam->state, Jam::kPlaying);
  EXPECT_EQ(SoundsPlayed("ccgj_gate01", bars[0]->GetNode()), 1);
  const InputDevice& pad = *input->devices[0];
  EXPECT_FLOAT_EQ(pad.leftLevel, 1.0f);
  EXPECT_FLOAT_EQ(pad.rightRate, -0.02f);
}

TEST_F(GatekeeperHarpTest, AStrikeAndAStepInOneFrameMoveOnlyAfterAMidPhraseNote) {
  // Bar 0 is the melody's first note, not a phrase's end: he also steps right.
  TurnAt(0);
  Pad(kPadA | kPadRight);
  EXPECT_EQ(jam->playedIndex, 1);
  EXPECT_EQ(jam->position, 1);
  EXPECT_EQ(jam->state, Jam::kMovingRight);
  Run(0.3f, Scripts());
  EXPECT_EQ(jam->state, Jam::kPlaying);

  // The second 0 ends phrase 1: no step, and the jazz guy is asked for phrase 2.
  TurnAt(0);
  Pad(kPadA | kPadRight);
  EXPECT_EQ(jam->position, 0);
  EXPECT_EQ(jam->state, Jam::kListening);
  EXPECT_EQ(jam->playedIndex, 0);
  EXPECT_EQ(jam->phrase, 1);
  EXPECT_EQ(jazz->log.back(), kJazzPhrase);
  EXPECT_EQ(jazz->arguments.back(), 1);
  Run(1.3f, Scripts());
  EXPECT_EQ(jazz->timers.back(), kJazzTimerNext);

  // A wrong bar: back to the first phrase, the menu's timer, and no step.
  jazz->timers.clear();
  TurnAt(3);
  Pad(kPadA | kPadLeft);
  EXPECT_EQ(jam->position, 3);
  EXPECT_EQ(jam->state, Jam::kListening);
  EXPECT_EQ(jam->phrase, 0);
  EXPECT_EQ(jam->playedIndex, 0);
  Run(1.3f, Scripts());
  EXPECT_EQ(jazz->timers, std::vector<int32_t>{kJazzTimerWrong});
}

TEST_F(GatekeeperHarpTest, EachPhraseRepeatsTheMelodyFromItsStartAndTheLastsNinthNoteEndsIt) {
  const std::vector<int32_t> melody = {0, 0, 1, 2, 3, 3, 4, 4, 4};
  const std::vector<size_t> ends = {2, 3, 4, 6, 9};
  for (size_t phrase = 0; phrase < ends.size(); ++phrase) {
    ASSERT_EQ(jam->phrase, static_cast<int32_t>(phrase));
    for (size_t note = 0; note < ends[phrase]; ++note) {
      TurnAt(melody[note]);
      Pad(kPadA);
      const bool last = note + 1 == ends[phrase];
      EXPECT_EQ(jam->state, last ? Jam::kListening : Jam::kStriking) << phrase << " " << note;
      Run(0.3f, Scripts());
    }
  }
  EXPECT_EQ(jam->phrase, 4);
  EXPECT_EQ(jam->playedIndex, 9);
  Run(1.3f, Scripts());
  ASSERT_FALSE(jazz->timers.empty());
  EXPECT_EQ(jazz->timers.back(), kJazzTimerSolved);
  EXPECT_EQ(std::count(jazz->timers.begin(), jazz->timers.end(), kJazzTimerWrong), 0);
  EXPECT_EQ(std::count(jazz->log.begin(), jazz->log.end(), kJazzPhrase), 5);
}

TEST_F(GatekeeperHarpTest, StrikesWhileListeningOrStrikingAreIgnored) {
  TurnAt(0);
  jam->SetState(Jam::kListening);
  Pad(kPadA);
  EXPECT_EQ(jam->playedIndex, 0);
  EXPECT_EQ(pinHit->GetScript()->GetClassName(), "taddopinhitmain");
  EXPECT_EQ(dynamic_cast<TaddoPinHitMain*>(pinHit->GetScript())->state, TaddoPinHitMain::kRest);
  jam->SetState(Jam::kPlaying);
  Pad(kPadA);
  EXPECT_EQ(jam->state, Jam::kStriking);
  Pad(0);
  Pad(kPadA);
  EXPECT_EQ(jam->playedIndex, 1);
  // The strike's landing returns only the striking state to playing.
  jam->SetState(Jam::kListening);
  jam->HandleMessage(nullptr, kJamStrikeLanded, 0);
  EXPECT_EQ(jam->state, Jam::kListening);
}

TEST_F(GatekeeperHarpTest, KillingTheJamPutsOutTheGlowAndMarksTheHerosClipFinished) {
  TurnAt(2);
  EXPECT_TRUE(bars[2]->glowing);
  hero->clipFinished = false;
  jam->Kill();
  EXPECT_FALSE(bars[2]->glowing);
  EXPECT_TRUE(hero->clipFinished);
  EXPECT_EQ(hero->GetScript(), heroBase);
}

class GatekeeperBarsTest : public GatekeeperFixture {};

TEST_F(GatekeeperBarsTest, AStruckBarShowsTheGlowDuringItsFlashAndAfterOnlyWhileGlowing) {
  std::vector<BarMain*> bars = MakeBars();
  const std::vector<TorvaScript*> scripts(bars.begin(), bars.end());
  for (const bool glowing : {true, false}) {
    BarMain* bar = bars[1];
    bar->HandleMessage(nullptr, kBarGlow, glowing ? 1 : 0);
    bar->HandleMessage(nullptr, kBarStruck, 0);
    EXPECT_EQ(bar->state, BarMain::kStruck);
    // The node takes a new model at its update.
    Frame(scripts, 0.001f);
    EXPECT_EQ(bar->GetCritter()->GetModel().Get(), Model("barGlow1_base").Get()) << glowing;
    EXPECT_EQ(ClipOf(bar->GetCritter()), "bar1_hit");
    EXPECT_FLOAT_EQ(bar->GetCritter()->GetAnimationSpeed(), BarMain::kBarClipSpeed);
    Run(0.3f, scripts);
    EXPECT_EQ(bar->state, BarMain::kIdle);
    EXPECT_EQ(ClipOf(bar->GetCritter()), "bar1_idle");
    EXPECT_EQ(bar->GetCritter()->GetModel().Get(), Model(glowing ? "barGlow1_base" : "bar_base").Get()) << glowing;
  }
  // Each bar's cue follows its digit: bar 2 sounds the cue ending in 3. The jazz guy's
  // flash sounds none.
  bars[2]->HandleMessage(nullptr, kBarStruck, 0);
  EXPECT_EQ(SoundsPlayed("ccgj_gate03", bars[2]->GetNode()), 1);
  bars[4]->HandleMessage(nullptr, kBarFlash, 0);
  EXPECT_EQ(bars[4]->state, BarMain::kStruck);
  EXPECT_EQ(bars[4]->GetNode()->GetChildren().size(), 0u);
}

TEST_F(GatekeeperBarsTest, ABarNamedTooShortGetsNoGlowModelAndNoCue) {
  auto* node = new Critter();
  node->SetName("ba");
  node->SetModel(Model("bar_base"));
  Scene().AddNode(node, 0);
  auto* bar = new BarMain(node);
  node->AttachScript(bar);
  EXPECT_FALSE(bar->glowModel);
  EXPECT_TRUE(bar->cueName.empty());
  bar->HandleMessage(nullptr, kBarGlow, 1);
  bar->HandleMessage(nullptr, kBarStruck, 0);
  EXPECT_EQ(node->GetModel().Get(), Model("bar_base").Get());
  EXPECT_TRUE(node->GetChildren().empty());
}

TEST_F(GatekeeperBarsTest, TheHarpOpensOnceWithItsBarsAndALoadedOpenStateShowsTheOpenPose) {
  std::vector<BarMain*> bars = MakeBars();
  auto* harp = MakeLoaded<GateHarpMain>(kGateHarpName);
  EXPECT_EQ(harp->state, GateHarpMain::kClosed);
  std::vector<TorvaScript*> scripts(bars.begin(), bars.end());
  scripts.push_back(harp);
  harp->HandleMessage(nullptr, kHarpOpen, 0);
  EXPECT_EQ(harp->state, GateHarpMain::kOpening);
  EXPECT_EQ(SoundsPlayed("ccgj_gateop", harp->GetNode()), 1);
  for (BarMain* bar : bars) EXPECT_EQ(bar->state, BarMain::kOpening);
  Run(0.6f, scripts);
  EXPECT_EQ(harp->state, GateHarpMain::kHeldOpen);
  for (BarMain* bar : bars) EXPECT_EQ(bar->state, BarMain::kHeldOpen);
  // Open, it takes neither message again.
  harp->HandleMessage(nullptr, kHarpOpen, 0);
  harp->HandleMessage(nullptr, kHarpShownOpen, 0);
  EXPECT_EQ(SoundsPlayed("ccgj_gateop", harp->GetNode()), 1);
  EXPECT_EQ(harp->SaveVariables(), "\t\tstate = 2;\n");
  EXPECT_EQ(bars[0]->SaveVariables(), "\t\tstate = 3;\n");

  // A bar and a harp loaded open hold their clip's last pose, stopped.
  auto* loaded = MakeLoaded<BarMain>("bar5", "state = 3;");
  auto* loadedHarp = MakeLoaded<GateHarpMain>("gateharp2", "state = 2;");
  for (GatorNode* node : {static_cast<GatorNode*>(loaded->GetCritter()), static_cast<GatorNode*>(loadedHarp->GetCritter())}) {
    const AnimationInstanceRef pose = node->GetAnimation();
    ASSERT_TRUE(pose);
    EXPECT_FLOAT_EQ(pose->GetTime(), switch_test::kClipSeconds);
    EXPECT_FLOAT_EQ(node->GetAnimationSpeed(), 0.0f);
  }
  EXPECT_EQ(ClipOf(loaded->GetCritter()), "bar5_open");
}

}  // namespace
