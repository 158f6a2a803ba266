// The horse statue, the jazz musician, the museum gate and the gate cutscenes, driven
// alone: the hero is handed his item and uses the horse and the musician by hand, and the
// cutscenes' steps and skips are made by hand.

#include "levels/frenchquarter/thesquare/SkeletonJazzGuy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SquareTestSupport.h"
#include "levels/frenchquarter/thesquare/GateCutscenes.h"
#include "levels/frenchquarter/thesquare/SquareItems.h"
#include "levels/frenchquarter/thesquare/StatueHorse.h"
#include "levels/frenchquarter/thesquare/TaddoStoreStates.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"

namespace {

using square_test::SquareFixture;
using switch_test::RecordingTarget;

// Follows what the hero carries into the scripts that want it: a horn leads through the musician
// to an open museum gate, an apple wakes the horse and brings out its kick pad. The fixture
// supplies the clips and puts items in his hands. Scripts act on one another through numbered
// messages, and recording targets log those that reach the pads. A scene or a special action shows
// as a script on top of the hero's main one, so each test finishes it before checking that he is
// himself again.
class SquareGateFixture : public SquareFixture {
 protected:
  void SetUp() override {
    SquareFixture::SetUp();
    AddClips({{"skeletonjazzguy_idle", 1.0f}, {"skeletonjazzguy_idle2", 1.0f}, {"skeletonjazzguy_gethorn", 1.0f},
              {"skeletonjazzguy_entrydialogue003", 1.0f}, {"skeletonjazzguy_badplaying01", 1.0f},
              {"skeletonjazzguy_badplaying02", 1.0f}, {"skeletonjazzguy_badplaying03", 1.0f},
              {"museumGate_open", 2.0f}, {"statueHorse_alive", 1.0f}, {"statueHorse_kick", 1.0f},
              {"taddo_KickedByHorseStatue", 1.0f}});
    // The factories are kept before any test runs, because the musician test may replace them with
    // null.
    for (const char* name : {GateCutscenes[0], GateCutscenes[1]}) saved_.push_back(ScriptManager::Instance().GetFactory(name));
  }

  void TearDown() override {
    // The script manager is shared by all tests, so a factory left null would take the cutscenes
    // away from the ones that follow. The index pairs each saved factory with its name, in the
    // order in which SetUp stored them.
    for (size_t i = 0; i < saved_.size(); ++i) ScriptManager::Instance().RegisterClass(GateCutscenes[i], saved_[i]);
    SquareFixture::TearDown();
  }

  // Both links are needed: the child link puts the object on him in the scene, and carriedObject
  // is the pointer that says what he holds.
  void Carry(CarriedObject* object) {
    hero->AddChild(object);
    hero->carriedObject = object;
  }

  std::string TopClass() const { return hero->GetScript() != nullptr ? hero->GetScript()->GetClassName() : ""; }

  static constexpr const char* GateCutscenes[2] = {"GatekeeperNoOpenCutscene", "GatekeeperIntroDinoBossCutscene"};

 private:
  std::vector<ScriptFactory> saved_;
};

enum class Brought { kNothing, kHorn, kJazzHorn };

// The three parameters are whether the refusal was already seen, what he brings, and whether the
// cutscenes can be created.
class SquareMusicianTest : public SquareGateFixture,
                           public ::testing::WithParamInterface<std::tuple<bool, Brought, bool>> {};

TEST_P(SquareMusicianTest, WhatTheMusicianDoesWithWhatTheHeroBrings) {
  const auto [refusalSeen, brought, cutscenes] = GetParam();
  if (!cutscenes) {
    // With no factory the scenes cannot be made, which forces the musician onto his path without
    // cutscenes.
    for (const char* name : GateCutscenes) ScriptManager::Instance().RegisterClass(name, nullptr);
  }
  auto* gate = MakeOn<MuseumGateMain>("museumgate");
  auto* pad = MakeOn<RecordingTarget>("activator_skeletonjazzguy");
  auto* guy = MakeOn<SkeletonJazzGuyMain>("skeletonjazzguy", Vector3(0.0f, 0.0f, -9.0f));
  auto* horn = MakeOn<HornMain, Horn>("horn", Vector3(4.0f, 0.0f, 1.0f));
  guy->playedNoOpen = refusalSeen;
  auto* hornNode = dynamic_cast<Horn*>(horn->GetNode());
  if (brought != Brought::kNothing) Carry(hornNode);
  // The flag sits on the horn itself, so an ordinary horn and the right one differ only in this.
  // With nothing brought, the horn still exists but is not in his hands.
  hornNode->isjazzcat = brought == Brought::kJazzHorn;
  EXPECT_TRUE(guy->IsActivatable());
  guy->Activate();  // used by hand: the musician alone

  const bool solutionScene = brought == Brought::kJazzHorn && cutscenes;
  // The refusal plays once at most: it needs the wrong item or none, and a musician who has not
  // played it yet. The right horn skips it even on a first visit.
  const bool refusalScene = brought != Brought::kJazzHorn && !refusalSeen && cutscenes;
  bool complete = false;
  TorvaScript::Deliver(*guy, nullptr, SkeletonJazzGuyMain::kMessagePuzzleComplete, &complete);
  // Without a cutscene the puzzle is solved inside Activate. With one it is still open at this
  // point, because the gate and the flag wait for the scene's end.
  EXPECT_EQ(complete, brought == Brought::kJazzHorn && !cutscenes);
  EXPECT_EQ(gate->state, complete ? 1 : 0);
  EXPECT_EQ(Count(pad, 20), brought == Brought::kJazzHorn ? 1u : 0u);
  if (solutionScene || refusalScene) {
    // The scene is not on the hero himself. He runs an animation script, and the scene is reached
    // as that script's driver.
    auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
    ASSERT_NE(actor, nullptr);
    auto* scene = dynamic_cast<GateCutscene*>(actor->GetDriver());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(dynamic_cast<GatekeeperIntroDinoBossCutscene*>(scene) != nullptr, solutionScene);
    EXPECT_EQ(guy->playedNoOpen, refusalSeen || refusalScene);
    // Ends the scene here so that it does not outlive the test. The flag goes first, since End has
    // to know that it was a skip.
    scene->cancelled = true;  // skipped by hand
    scene->End();
    return;
  }
  if (complete) {
    EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
    EXPECT_TRUE(Hidden(hornNode));
    EXPECT_FALSE(hornNode->isjazzcat);
    return;
  }
  // Played or talked to at the jam spot, under his camera.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, -8.0f));
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(CurrentCamera(), "camera_jazzguyjamcam");
  // Only visits without a scene and without the right horn get this far: an ordinary horn is
  // played badly, and empty hands lead to talk.
  if (brought == Brought::kHorn) {
    EXPECT_EQ(TopClass(), "taddoplayhorn");
  } else {
    EXPECT_EQ(guy->state, SkeletonJazzGuyMain::kTalk);
  }
}

// Two times three times two gives twelve visits, so each combination of the parameters is covered.
INSTANTIATE_TEST_SUITE_P(Visits, SquareMusicianTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(Brought::kNothing, Brought::kHorn, Brought::kJazzHorn),
                                            ::testing::Bool()));

TEST_F(SquareGateFixture, TheFirstWinceIsAlwaysTheFirstClipAndThenJoinsTheShuffleAndItsEndIsEventThirtyTwo) {
  auto* guy = MakeOn<SkeletonJazzGuyMain>("skeletonjazzguy");
  // The first wince is held back from the list until it has been shown, so two clips are waiting
  // now and three afterwards.
  EXPECT_EQ(guy->badPlayingClips.size(), 2u);
  auto* playing = hero->PushStateScript("TaddoPlayHorn");
  ASSERT_NE(playing, nullptr);
  // The end of the bad playing sound is what drives the musician: he starts to wince and tells the
  // hero's playing state to end.
  guy->OnSoundFinished("taddoplayshornbadly");
  EXPECT_EQ(guy->state, SkeletonJazzGuyMain::kBadPlaying);
  EXPECT_EQ(ClipOf(guy->GetNode()), "skeletonjazzguy_badplaying01");
  EXPECT_EQ(guy->badPlayingClips.size(), 3u);
  EXPECT_EQ(Count(playing, TaddoPlayHorn::kMessageEnd), 1u);
  guy->OnAnimationFinished();
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{32, 1}}));
  EXPECT_EQ(guy->state, SkeletonJazzGuyMain::kIdle);
  // Idling 8 s brings the second idle, and its end the first again.
  Run(8.1f, {});
  EXPECT_EQ(guy->state, SkeletonJazzGuyMain::kIdle2);
  guy->OnAnimationFinished();
  EXPECT_EQ(guy->state, SkeletonJazzGuyMain::kIdle);
}

TEST_F(SquareGateFixture, AGateSavedOpenLoadsOpenWithoutMotionAndAnswersOnlyItsTwoMessages) {
  auto* gate = MakeOn<MuseumGateMain>("museumgate");
  // Numbers that mean something to other scripts must not open the gate, so two of them are tried
  // before the real message.
  TorvaScript::Deliver(*gate, nullptr, 9, 0);
  TorvaScript::Deliver(*gate, nullptr, 22, 0);
  EXPECT_EQ(gate->state, 0);
  TorvaScript::Deliver(*gate, nullptr, MuseumGateMain::kMessageOpen, 0);
  EXPECT_EQ(gate->state, 1);
  EXPECT_FLOAT_EQ(dynamic_cast<GatorNode*>(gate->GetNode())->GetAnimationSpeed(), MuseumGateMain::kOpenRate);
  const std::string saved = gate->SaveVariables();
  EXPECT_NE(saved.find("\t\tstate = 1;\n"), std::string::npos);
  // A second gate starts out shut, so anything open about it can only have come from the saved
  // text.
  auto* reloaded = MakeOn<MuseumGateMain>("museumgate2");
  const std::unique_ptr<TextData> section = TextData::CreateFromText(saved, "gate");
  reloaded->LoadVariables(*section);
  bool open = false;
  TorvaScript::Deliver(*reloaded, nullptr, MuseumGateMain::kMessageIsOpen, &open);
  EXPECT_TRUE(open);
  const AnimationInstanceRef shown = dynamic_cast<GatorNode*>(reloaded->GetNode())->GetAnimation();
  ASSERT_TRUE(shown);
  // The open clip was registered with a length of 2 s, so a time of 2.0 is its last pose: a loaded
  // gate stands open without swinging again.
  EXPECT_FLOAT_EQ(shown->GetTime(), 2.0f);
}

TEST_F(SquareGateFixture, TheRefusalHidesWhatHeCarriesUntilItsEndAndLeavesTheMusicianIdling) {
  // Watching to the end and skipping must leave the same world behind, so both go through the same
  // checks. Each pass builds its own musician, who has not yet played his refusal.
  for (bool skip : {false, true}) {
    auto* guy = MakeOn<SkeletonJazzGuyMain>("skeletonjazzguy");
    auto* money = MakeOn<MoneyMain, Money>("money");
    Carry(dynamic_cast<CarriedObject*>(money->GetNode()));
    guy->Activate();
    auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
    ASSERT_NE(actor, nullptr);
    auto* scene = dynamic_cast<GatekeeperNoOpenCutscene*>(actor->GetDriver());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(Hidden(money->GetNode()));
    EXPECT_EQ(CurrentCamera(), "camera_01_noopen");
    if (skip) {
      scene->cancelled = true;  // skipped by hand
      scene->End();
    } else {
      for (int step = 0; step < GatekeeperNoOpenCutscene::kStepCount; ++step) {
        // Only the end reported for 0 moves the scene on. If the hero's counted too, the scene
        // would be over after half of these rounds.
        scene->OnStepAnimationFinished(GateCutscene::kActorHero);  // an actor's end does not advance
        scene->OnStepAnimationFinished(0);
      }
    }
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_FALSE(Hidden(money->GetNode()));
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, -8.0f));
    EXPECT_TRUE(hero->controlEnabled);
    // The musician's own script must be back on top of his node, or his idle would not run after
    // the scene.
    EXPECT_EQ(guy->GetNode()->GetScript(), guy);
    EXPECT_EQ(guy->state, SkeletonJazzGuyMain::kIdle);
    // Watched, the view blends back from the closing shot; skipped, it cuts.
    EXPECT_EQ(CurrentCamera(), "taddocam");
    // He lets go before the money is destroyed, so that carriedObject does not point at a dead
    // node. The flush then clears the old nodes before the next pass makes new ones with the same
    // names.
    hero->DropCarriedObject(false);
    money->GetNode()->Destroy();
    guy->GetNode()->Destroy();
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(SquareGateFixture, TheJamEndsWithTheGateOpenTheBeretAndHornHomeAndTheHeroCelebrating) {
  auto* gate = MakeOn<MuseumGateMain>("museumgate");
  auto* guy = MakeOn<SkeletonJazzGuyMain>("skeletonjazzguy");
  auto* beret = MakeOn<BeretMain, Beret>("beret", Vector3(6.0f, 0.0f, 1.0f));
  // The beret's home is where it must lie at the end, so it is fixed before the hero puts it on.
  dynamic_cast<Critter*>(beret->GetNode())->homePosition = Vector3(6.0f, 0.0f, 1.0f);
  auto* horn = MakeOn<HornMain, Horn>("horn");
  auto* hornNode = dynamic_cast<Horn*>(horn->GetNode());
  hornNode->isjazzcat = true;
  Carry(hornNode);
  PutBeretOnHero();
  ASSERT_EQ(beret->GetNode()->GetParent(), hero);
  guy->Activate();
  auto* scene = dynamic_cast<GatekeeperIntroDinoBossCutscene*>(
      dynamic_cast<CutsceneAnimationScript*>(hero->GetScript())->GetDriver());
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, -8.0f));
  // Three ends of a step play the whole jam. The first hides the horn, the second moves the hero
  // to the origin, and the third closes the scene and settles the gate, the items and the puzzle.
  scene->OnStepAnimationFinished(0);
  EXPECT_TRUE(Hidden(hornNode));
  scene->OnStepAnimationFinished(0);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3());
  scene->OnStepAnimationFinished(0);
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(gate->state, 1);
  EXPECT_TRUE(guy->puzzleComplete);
  EXPECT_NE(beret->GetNode()->GetParent(), hero);
  // The beret is back at its home but hidden, so it cannot be seen there once the puzzle is
  // solved.
  EXPECT_TRUE(Hidden(beret->GetNode()));
  EXPECT_EQ(beret->GetNode()->GetWorldPosition(), Vector3(6.0f, 0.0f, 1.0f));
  EXPECT_FALSE(hornNode->isjazzcat);
  EXPECT_TRUE(Hidden(hornNode));
  EXPECT_TRUE(hero->celebrateRequested);
  EXPECT_TRUE(hero->clipFinished);
  // He is told to drop the horn exactly once, although the horn was already hidden back in the
  // first step.
  EXPECT_EQ(Count(heroBase, TaddoMain::kMessageDrop), 1u);
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}}));
}

class SquareHorseTest : public SquareGateFixture {
 protected:
  void SetUp() override {
    SquareGateFixture::SetUp();
    horse = MakeOn<StatueHorseMain>("statuehorse", Vector3(0.0f, 0.0f, 5.0f));
    feedPad = MakeOn<RecordingTarget>("activator_horsefeed");
    // The pad's place matters: the kick sets the hero down exactly here before it throws him.
    kickPad = MakeOn<RecordingTarget>("activator_horsekick", Vector3(1.0f, 0.0f, 5.0f));
    apple = MakeOn<AppleMain, Apple>("apple", Vector3(0.0f, 0.0f, 2.0f));
  }

  StatueHorseMain* horse = nullptr;
  RecordingTarget* feedPad = nullptr;
  RecordingTarget* kickPad = nullptr;
  AppleMain* apple = nullptr;
};

TEST_F(SquareHorseTest, TheThrownAppleWakesTheHorseAndItsKickPadKicksTheHeroEveryTime) {
  TorvaScript::Deliver(*horse, nullptr, 6, 0);
  EXPECT_TRUE(Hidden(kickPad->GetNode()));
  // Empty hands and the wrong item must both be turned away. The money is dropped again so that
  // the apple can take its place.
  EXPECT_FALSE(horse->IsActivatable());
  auto* money = MakeOn<MoneyMain, Money>("money");
  Carry(dynamic_cast<CarriedObject*>(money->GetNode()));
  EXPECT_FALSE(horse->IsActivatable());
  hero->DropCarriedObject(false);
  // An apple that merely rolls into it wakes nothing.
  horse->OnCollidedBy(1, apple->GetNode(), nullptr);
  EXPECT_EQ(horse->state, StatueHorseMain::kStatue);
  Carry(dynamic_cast<CarriedObject*>(apple->GetNode()));
  ASSERT_TRUE(horse->IsActivatable());
  horse->Activate();  // used by hand: the horse alone
  EXPECT_EQ(Count(heroBase, TaddoMain::kMessageDrop), 1u);
  EXPECT_EQ(TopClass(), "taddothrowapple");
  EXPECT_EQ(Count(feedPad, 20), 1u);
  EXPECT_EQ(CurrentCamera(), "camera_apple");
  EXPECT_GT(dynamic_cast<Critter*>(apple->GetNode())->velocity.LengthSquared(), 0.0f);
  // The same call did nothing earlier. What has changed is that the hero has thrown the apple, so
  // the touch now wakes the horse and uses the apple up.
  horse->OnCollidedBy(1, apple->GetNode(), nullptr);
  EXPECT_EQ(horse->state, StatueHorseMain::kWaking);
  EXPECT_FALSE(apple->GetNode()->IsAlive());
  horse->OnAnimationFinished();
  EXPECT_EQ(horse->state, StatueHorseMain::kAlive);
  EXPECT_EQ(CurrentCamera(), "cutaway_horsekickpad");
  // The pad appears about a second after the horse comes alive, and the hero gets his own script
  // and control back within the two seconds after that.
  Run(1.05f, {});
  EXPECT_FALSE(Hidden(kickPad->GetNode()));
  Run(2.0f, {});
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_TRUE(hero->controlEnabled);

  // Kicked twice, to show that the first kick does not use the horse up and leaves nothing behind
  // on the hero.
  for (int kick = 0; kick < 2; ++kick) {
    ASSERT_TRUE(horse->IsActivatable());
    horse->Activate();
    EXPECT_EQ(horse->state, StatueHorseMain::kKicking);
    EXPECT_FALSE(horse->IsActivatable());
    EXPECT_TRUE(hero->frozen);
    EXPECT_EQ(CurrentCamera(), "cutaway_taddokickedbyhorse");
    // He stands frozen until the kick lands. By 0.95 s he has been moved to the pad and has his
    // kicked state.
    Run(0.95f, {});
    EXPECT_EQ(TopClass(), "taddokickedbyhorse");
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 0.0f, 5.0f));
    // Two clips end separately: the hero's frees him and removes his state, the horse's makes it
    // ready for the next kick. Neither may wait for the other.
    hero->GetScript()->OnAnimationFinished();
    EXPECT_FALSE(hero->frozen);
    EXPECT_EQ(hero->GetScript(), heroBase);
    horse->OnAnimationFinished();
    EXPECT_EQ(horse->state, StatueHorseMain::kAlive);
    ScriptManager::Instance().FlushDeletes();
  }
}

TEST_F(SquareHorseTest, ASavedHorseComesBackStillOrAliveAndTheGiveBackKillsOnlyTheThrow) {
  struct Case {
    int saved;
    int32_t loaded;
  };
  // A save of 1, 2 or 3 comes back as 2 and only 0 stays 0, so a horse saved in the middle of
  // something does not resume it. Saving again writes the loaded state and not the old number.
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 2}, Case{3, 2}}) {
    auto* reloaded = MakeOn<StatueHorseMain>("statuehorse2");
    const std::unique_ptr<TextData> section =
        TextData::CreateFromText("state = " + std::to_string(c.saved) + ";", "horse");
    reloaded->LoadVariables(*section);
    EXPECT_EQ(reloaded->state, c.loaded) << c.saved;
    EXPECT_EQ(reloaded->SaveVariables(), "\t\tstate = " + std::to_string(c.loaded) + ";\n");
    // The kick freezes the hero, but a horse loaded from that state must not.
    EXPECT_FALSE(hero->frozen);
    reloaded->GetNode()->Destroy();
  }
  // With the feed pad gone the kick pad stays shown.
  feedPad->GetNode()->Destroy();
  // Destroying only marks the node, so the flush is needed before the horse looks for its feed
  // pad. With the pad still there, message 6 would hide the kick pad, as in the test above.
  scene_delete_test::FlushSceneDeletes();
  TorvaScript::Deliver(*horse, nullptr, 6, 0);
  EXPECT_FALSE(Hidden(kickPad->GetNode()));
  // The give-back timer leaves his main script alone.
  horse->OnTimer(StatueHorseMain::kTimerGiveBack);
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_TRUE(heroBase->IsAlive());
}

}  // namespace
