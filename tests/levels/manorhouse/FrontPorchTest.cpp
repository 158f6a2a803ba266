// The front porch alone: the hints by Chicory's sleep, her catch and growl round the mouth,
// the album pushed out of her reach, the hero's closing line, her saved state, the porch's
// exit, the phonograph and its record, and the arrival scene's idle.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ManorTestSupport.h"
#include "core/Globals.h"
#include "levels/manorhouse/frontporch/ChicoryMain.h"
#include "levels/manorhouse/frontporch/FrontPorchRegionMain.h"
#include "levels/manorhouse/frontporch/PhonographMain.h"
#include "objects/CarriedObject.h"
#include "scene/ScriptManager.h"

namespace {

using manor_test::ManorFixture;
using switch_test::RecordingTarget;

// Scripts are driven by hand here: messages go in through Deliver, and OnAnimationFinished or
// OnStepAnimationFinished stands for the end of a clip or shot. No test in this fixture runs the
// clock, so a step that waits on time has to be triggered explicitly. The hero, his base script,
// the voice log and the name lookup come from ManorFixture, and the recording targets show which
// messages reached the phonograph and the doll.
class FrontPorchTest : public ManorFixture {
 protected:
  std::vector<std::string> Clips() const override {
    return {"chicory_idle001", "chicory_ambient001", "chicory_attackSingleDoll001", "chicory_attacktaddo001",
            "chicory_snooze001", "taddo_damagechicory", "taddo_hardland", "phonograph_playstart", "phonograph_play",
            "recordAlbum_play", "ragDoll01_idle", "ragDoll01_ChicorySingleDollAttack", "taddo_crankPhonograph",
            "taddo_walkstop_short", "taddo_idle15"};
  }
  // Declared in mixed case, but CurrentCamera gives names back in lower case, so the catch test
  // expects camera_taddocaught.
  std::vector<std::string> Cameras() const override {
    return {"camera_taddoCaught", "camera_01", "camera_01b", "camera_02"};
  }

  // The base sets up first, since the locators and globals here go on top of it. The throw test
  // relies on locator_taddoThrown: its 0 0 1.4 is exactly where the hero must land.
  void SetUp() override {
    ManorFixture::SetUp();
    ReadLocators(
        "[Locators]{ [locator_taddoCaught]{ Location = 0 0 -1.2; K = 0 0 1; }"
        " [locator_taddoThrown]{ Location = 0 0 1.4; K = 0 0 -1; }"
        " [locator_chicoryBeaten]{ Location = 1.6 0 -1.4; K = -1 0 0; } }");
    // The same reach that the tests hand to WatchHero and PushOutPoint themselves. Their distances
    // are chosen round it: one and a half reaches are 1.275, and the push-out distance of 1.02 is
    // 1.2 reaches. Changing this value alone leaves those cases as they are.
    GetGlobals().chicoryAttackDistance = 0.85f;
    GetGlobals().chicoryIdleTimeMin = 5.0f;
    GetGlobals().chicoryIdleTimeMax = 7.0f;
  }

  // Both colliders are made before her, so they can already be found by name when her script
  // starts. Each call overwrites wall and snooze with new nodes, so a loop that checks Solid has
  // to destroy the old pair first, as the saved-state test does.
  ChicoryMain* MakeChicory() {
    wall = Make<RecordingTarget>("vemmsBananaWall");
    snooze = Make<RecordingTarget>("chicorySnoozeColl");
    return MakeOn<ChicoryMain>("chicory", BoneModel("move", Vector3(0.0f, 0.25f, 0.35f)), Vector3(0.0f, 0.0f, -1.2f));
  }
  // A target that has lost its node counts as not solid. The node must be a Critter, because the
  // result of the cast is used directly.
  static bool Solid(const RecordingTarget* target) { return target->GetNode() != nullptr && dynamic_cast<Critter*>(target->GetNode())->IsCollisionEnabled(); }

  // Null until MakeChicory has run, so Solid may be asked about either collider only after that.
  RecordingTarget* wall = nullptr;
  RecordingTarget* snooze = nullptr;
};

// The return value and the voice are checked apart because they disagree. Awake, the second hint
// is spoken yet returns false, so it can come round again; asleep, all three return true with
// nothing said. One porch and one Chicory serve all six cases, so the porch has to read her state
// at each call and not remember it.
TEST_F(FrontPorchTest, HintsAreSilentOnceChicorySleepsAndTheSecondComesBackWhileSheIsAwake) {
  ChicoryMain* chicory = MakeChicory();
  FrontPorchRegionMain porch(nullptr);
  struct Case {
    bool asleep;
    int32_t index;
    // What ShowProgressHint returns, not whether anything was heard.
    bool shown;
    bool spoken;
  };
  const Case cases[] = {{false, 0, true, true}, {false, 1, false, true}, {false, 2, true, true},
                        {true, 0, true, false}, {true, 1, true, false},  {true, 2, true, false}};
  for (const Case& c : cases) {
    chicory->SetState(c.asleep ? ChicoryMain::kStateAsleep : ChicoryMain::kStateAwake);
    // The log gathers lines across cases; without the clear, a silent case would still hold the
    // line before it.
    voice.lines.clear();
    ProgressHint hint;
    hint.text = "zumbo_bm_fp_h0" + std::to_string(c.index + 1);
    EXPECT_EQ(porch.ShowProgressHint(c.index, hint), c.shown) << c.asleep << " " << c.index;
    EXPECT_EQ(voice.lines, c.spoken ? std::vector<std::string>{hint.text} : std::vector<std::string>{})
        << c.asleep << " " << c.index;
  }
}

// No Chicory is made here. A missing guard has to count as awake, not as asleep, and the lookup
// that finds nothing must not stop the hint.
TEST_F(FrontPorchTest, AHintWithoutAGuardOnTheZoneIsSpoken) {
  FrontPorchRegionMain porch(nullptr);
  ProgressHint hint;
  hint.text = "zumbo_bm_fp_h01";
  EXPECT_TRUE(porch.ShowProgressHint(0, hint));
  EXPECT_EQ(voice.lines, std::vector<std::string>{"zumbo_bm_fp_h01"});
}

// The catch needs both a short distance r and a height within the band under the mouth. The growl
// is judged by growlArmed alone: it drops to false when she growls and stays false until the timer
// sets it again.
TEST_F(FrontPorchTest, SheCatchesWithinReachAndGrowlsOnlyBetweenReachAndOneAndAHalfOnceArmed) {
  const Vector3 mouth(0.0f, 3.0f, 0.0f);
  struct Case {
    float r;
    float below;  // the hero this far under the mouth
    bool caught;
  };
  // With the mouth at y = 3, a drop of 2.9 puts the hero at y = 0.1 and he is caught; a full 3.0
  // puts him at y = 0 and he is not. A drop of -1 puts him above the mouth, out of the band. The
  // last row has him exactly on the mouth, where a distance of zero must still count as a catch.
  const Case cases[] = {{0.84f, 2.9f, true}, {0.84f, 3.0f, false}, {0.84f, -1.0f, false}, {0.0f, 0.0f, true}};
  for (const Case& c : cases) {
    ChicoryMain* chicory = MakeChicory();
    const bool caught = chicory->WatchHero(mouth, Vector3(c.r, mouth.y - c.below, 0.0f), 0.85f);
    EXPECT_EQ(caught, c.caught) << c.r << " " << c.below;
    EXPECT_EQ(chicory->state, c.caught ? ChicoryMain::kStateChewing : ChicoryMain::kStateAwake);
    chicory->GetNode()->Destroy();
    // A catch leaves its script on the hero; without this the next case would start with him still
    // being chewed.
    hero->PopScriptsToBase();
  }
  ChicoryMain* chicory = MakeChicory();
  // 1.2 lies past the reach of 0.85 but inside 1.275, so she growls without catching.
  EXPECT_FALSE(chicory->WatchHero(mouth, Vector3(1.2f, 3.0f, 0.0f), 0.85f));
  EXPECT_FALSE(chicory->growlArmed);
  EXPECT_EQ(chicory->state, ChicoryMain::kStateAwake);
  // No second growl until the timer re-arms her.
  chicory->WatchHero(mouth, Vector3(1.2f, 3.0f, 0.0f), 0.85f);
  EXPECT_FALSE(chicory->growlArmed);
  TorvaScript::DeliverTimer(*chicory, ChicoryMain::kGrowlTimer);  // by hand: the re-arm timer's firing
  EXPECT_TRUE(chicory->growlArmed);
  chicory->WatchHero(mouth, Vector3(1.2f, 3.0f, 0.0f), 0.85f);
  EXPECT_FALSE(chicory->growlArmed);
  // Beyond one and a half reaches nothing is heard.
  TorvaScript::DeliverTimer(*chicory, ChicoryMain::kGrowlTimer);  // by hand: the re-arm timer's firing
  // 1.3 is just over 1.275. The flag was re-armed a line earlier, so finding it still true shows
  // that this call made no growl.
  chicory->WatchHero(mouth, Vector3(1.3f, 3.0f, 0.0f), 0.85f);
  EXPECT_TRUE(chicory->growlArmed);
}

// Follows one catch through both scripts. Chicory's chewing and the hero's TaddoGettingChewed each
// run on their own clip ends, and the order of those ends matters: her count has to go up before
// his closing line is picked.
TEST_F(FrontPorchTest, TheCatchChewsTheHeroStopsTheMusicAndTheDollsAndThrowsHimBack) {
  ChicoryMain* chicory = MakeChicory();
  RecordingTarget* phonograph = Make<RecordingTarget>("phonograph");
  RecordingTarget* doll = Make<RecordingTarget>("ragdoll01");
  // Starting from the attack on the doll means the wall is already down and there is music and a
  // doll to stop, so the later checks show a real change.
  chicory->SetState(ChicoryMain::kStateAttackDoll);
  EXPECT_FALSE(Solid(wall));
  // Hero and mouth are the same point, so the distance is zero and the catch is certain wherever
  // her bones put the mouth.
  EXPECT_TRUE(chicory->WatchHero(chicory->MouthPoint(), chicory->MouthPoint(), 0.85f));
  EXPECT_EQ(CurrentCamera(), "camera_taddocaught");
  // A log entry is the sender's name and the message number. Comparing the whole vector also
  // proves that nothing else was sent, for instance a second stop.
  EXPECT_EQ(phonograph->log, std::vector<std::string>{"chicory 20"});
  EXPECT_EQ(doll->log, std::vector<std::string>{"chicory 21"});
  auto* chew = dynamic_cast<TaddoGettingChewed*>(hero->GetScript());
  ASSERT_NE(chew, nullptr);
  EXPECT_EQ(ClipOf(hero), "taddo_damagechicory");
  // Her chewing ends first: the count goes up, she settles, the wall is back.
  TorvaScript::Deliver(*chicory, nullptr, 6, 0);  // by hand: the zone load's broadcast
  chicory->OnAnimationFinished();  // by hand: her chewing clip's end
  EXPECT_EQ(chicory->biteCount, 1);
  EXPECT_EQ(chicory->state, ChicoryMain::kStateSettling);
  EXPECT_TRUE(Solid(wall));
  // His clip's end moves him to locator_taddoThrown and starts the landing; only the landing's end
  // speaks and gives him back his base script.
  chew->OnAnimationFinished();  // by hand: the hero's clip's end
  EXPECT_EQ(ClipOf(hero), "taddo_hardland");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 1.4f));
  chew->OnAnimationFinished();  // by hand: his landing's end
  // Her biteCount went from 0 to 1 above, and ClosingLine(1) is taddo_bm_pp_04. Had his clips
  // ended before hers, the count would still have been 0.
  EXPECT_EQ(voice.lines, std::vector<std::string>{"taddo_bm_pp_04"});
  EXPECT_EQ(hero->GetScript(), heroBase);
}

// The count is clamped at both ends: zero or less gives the first line, one the second, and two or
// more the last. A long game with nine bites therefore never asks for a line that does not exist.
TEST_F(FrontPorchTest, TheClosingLineFollowsTheBiteCount) {
  const std::pair<int32_t, const char*> cases[] = {
      {-1, "taddo_bm_pp_03"}, {0, "taddo_bm_pp_03"}, {1, "taddo_bm_pp_04"}, {2, "taddo_bm_pp_05"}, {9, "taddo_bm_pp_05"}};
  for (const auto& [count, line] : cases) EXPECT_STREQ(TaddoGettingChewed::ClosingLine(count), line) << count;
}

// An album within reach is moved to 1.2 reaches from the mouth, 1.2 * 0.85 = 1.02, at the mouth's
// height and not its own. Ending outside the reach matters: a point still inside would be pushed
// again.
TEST_F(FrontPorchTest, AnAlbumInReachIsPushedOutOnItsOwnSideAndOneUnderTheMouthAlongAFixedWay) {
  const Vector3 mouth(1.0f, 0.5f, 2.0f);
  Vector3 out;
  ASSERT_TRUE(ChicoryMain::PushOutPoint(mouth, Vector3(1.0f, 0.0f, 2.5f), 0.85f, out));
  EXPECT_NEAR(out.x, 1.0f, 1e-5f);
  EXPECT_NEAR(out.y, 0.5f, 1e-5f);
  EXPECT_NEAR(out.z, 2.0f + 1.02f, 1e-4f);
  // With the album right on the mouth there is no direction to push along, and dividing by a
  // length of zero would give NaN. Any direction will do, so only finiteness and the length of the
  // push are checked.
  ASSERT_TRUE(ChicoryMain::PushOutPoint(mouth, mouth, 0.85f, out));
  EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.z));
  EXPECT_NEAR(std::hypot(out.x - mouth.x, out.z - mouth.z), 1.02f, 1e-4f);
  // 2.9 is 0.9 from the mouth along z, past the reach of 0.85, so there is nothing to push.
  EXPECT_FALSE(ChicoryMain::PushOutPoint(mouth, Vector3(1.0f, 0.0f, 2.9f), 0.85f, out));
}

// A save made in the middle of a catch or an attack can't be resumed, since the other scripts
// taking part are not restored with it. States 3 and 4 therefore load as 0, while 5, asleep, is
// kept. A missing key reads as 0.
TEST_F(FrontPorchTest, OnlyAwakeOrAsleepIsLoadedAndBothAreSavedAsTheyStand) {
  struct Case {
    const char* saved;
    int32_t state;
    const char* lines;
  };
  // The first row gives state before BiteCount, but the saved text has BiteCount first: the order
  // is fixed by the saving code, not by what was loaded.
  const Case cases[] = {{"state = 5; BiteCount = 2;", 5, "\t\tBiteCount = 2;\n\t\tstate = 5;\n"},
                        {"state = 3;", 0, "\t\tBiteCount = 0;\n\t\tstate = 0;\n"},
                        {"state = 4;", 0, "\t\tBiteCount = 0;\n\t\tstate = 0;\n"},
                        {"", 0, "\t\tBiteCount = 0;\n\t\tstate = 0;\n"}};
  for (const Case& c : cases) {
    ChicoryMain* chicory = MakeChicory();
    const std::unique_ptr<TextData> lines = TextData::CreateFromText(c.saved, "chicory");
    ASSERT_NE(lines, nullptr);
    chicory->LoadVariables(*lines);
    EXPECT_EQ(chicory->state, c.state) << c.saved;
    // Loading must not start a catch, so the hero keeps his base script.
    EXPECT_EQ(hero->GetScript(), heroBase) << c.saved;
    EXPECT_EQ(chicory->SaveVariables(), c.lines) << c.saved;
    // The zone load takes away the wall the state does not want.
    TorvaScript::Deliver(*chicory, nullptr, 6, 0);  // by hand: the zone load's broadcast
    // Exactly one of the two colliders is solid after the load: the snooze one while she sleeps,
    // the wall otherwise.
    EXPECT_EQ(Solid(wall), c.state != ChicoryMain::kStateAsleep) << c.saved;
    EXPECT_EQ(Solid(snooze), c.state == ChicoryMain::kStateAsleep) << c.saved;
    chicory->GetNode()->Destroy();
    // The next case makes colliders with the same names, so the old ones must be gone and flushed
    // before a lookup could find them.
    wall->GetNode()->Destroy();
    snooze->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(FrontPorchTest, ThePorchExitPutsHerToSleepOnlyForTheHero) {
  ChicoryMain* chicory = MakeChicory();
  // The pad has to exist at the start, or finding it gone at the end would prove nothing.
  Make<RecordingTarget>("activator_phonograph");
  RegionTrigger* exit = MakeRegion("AreaLoad_TumblerRoom", "areaload_tumblerroom");
  ASSERT_NE(exit, nullptr);
  TorvaScript* script = exit->GetScript();
  ASSERT_NE(dynamic_cast<AreaLoad_TumblerRoomRegionMain*>(script), nullptr);
  auto* album = new Critter();
  album->SetName("RecordAlbum");
  Scene().AddNode(album, 0);
  script->OnExit(album);  // by hand: the region's report of a thrown album leaving
  // Deletes wait for the flush. Checking without it would find the pad even if the album had
  // wrongly removed it.
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(chicory->state, ChicoryMain::kStateAwake);
  EXPECT_NE(manager.FindCritter("activator_phonograph"), nullptr);
  script->OnExit(hero);  // by hand: the region's report of the hero leaving
  scene_delete_test::FlushSceneDeletes();
  EXPECT_EQ(chicory->state, ChicoryMain::kStateAsleep);
  EXPECT_EQ(manager.FindCritter("activator_phonograph"), nullptr);
}

// Two ways make it usable: the album in hand, its name compared without regard to case, or having
// played before. Holding just anything is not enough, as the crate shows.
TEST_F(FrontPorchTest, ThePhonographIsOfferedWithTheAlbumInAnyCaseOrOncePlayed) {
  auto* phonograph = MakeOn<PhonographMain>("phonograph", ModelHandle());
  EXPECT_FALSE(phonograph->IsActivatable());
  for (const char* name : {"RecordAlbum", "recordalbum", "RECORDALBUM"}) {
    CarriedObject* album = GiveHero(name);
    EXPECT_TRUE(phonograph->IsActivatable()) << name;
    album->Destroy();
    // Cleared by hand along with the Destroy, so the next case starts with empty hands.
    hero->carriedObject = nullptr;
  }
  CarriedObject* crate = GiveHero("crate");
  EXPECT_FALSE(phonograph->IsActivatable());
  crate->Destroy();
  hero->carriedObject = nullptr;
  phonograph->state = PhonographMain::kStatePlayed;
  EXPECT_TRUE(phonograph->IsActivatable());
}

// The pad is learnt from a link message that is not sent here. Activate has to give up before it
// takes anything, or the hero would lose his album for nothing.
TEST_F(FrontPorchTest, WithoutItsPadThePhonographDoesNothing) {
  auto* phonograph = MakeOn<PhonographMain>("phonograph", ModelHandle());
  CarriedObject* album = GiveHero("RecordAlbum");
  phonograph->Activate();
  EXPECT_EQ(phonograph->state, PhonographMain::kStateUnused);
  EXPECT_EQ(hero->carriedObject.Get(), album);
  EXPECT_EQ(manager.FindCritter("RecordOnPlayer"), nullptr);
  EXPECT_EQ(hero->GetScript(), heroBase);
}

// One activation reaches four parties: the hero loses the album and is put on the pad, the record
// appears, Chicory goes for the doll, and the doll is told.
TEST_F(FrontPorchTest, PlayingPutsTheRecordOnAndSetsChicoryOnTheDollUntilSheCutsItShort) {
  ChicoryMain* chicory = MakeChicory();
  RecordingTarget* doll = Make<RecordingTarget>("ragdoll01");
  auto* phonograph = MakeOn<PhonographMain>("phonograph", ModelHandle(), Vector3(-1.6f, 0.0f, 0.6f));
  RecordingTarget* pad = Make<RecordingTarget>("activator_phonograph", Vector3(-1.6f, 0.0f, 0.95f));
  // Must come before Activate; without the link nothing happens, as the test above shows.
  TorvaScript::Deliver(*phonograph, pad, PhonographMain::kMessageLink, 0);  // by hand: the pad's link at zone load
  GiveHero("RecordAlbum");
  ASSERT_TRUE(phonograph->IsActivatable());
  phonograph->Activate();
  EXPECT_EQ(phonograph->state, PhonographMain::kStatePlaying);
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_NE(manager.FindCritter("RecordOnPlayer"), nullptr);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(-1.6f, 0.0f, 0.95f));
  EXPECT_NE(dynamic_cast<TaddoPlayPhonograph*>(hero->GetScript()), nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_EQ(chicory->state, ChicoryMain::kStateAttackDoll);
  EXPECT_EQ(doll->log, std::vector<std::string>{"phonograph 20"});
  // Already saved as having its record while still playing, so a save during the ditty does not
  // lose an album the hero no longer holds.
  EXPECT_EQ(phonograph->SaveVariables(), "\t\thasrecord = 1;\n");
  // Her catch during the ditty ends it at once.
  TorvaScript::Deliver(*phonograph, chicory, PhonographMain::kMessageStop, 0);
  EXPECT_EQ(phonograph->state, PhonographMain::kStatePlayed);
  // Played once, it plays again without an album.
  phonograph->Activate();
  // His hands are still empty here, so only the played state can have let it start.
  EXPECT_EQ(phonograph->state, PhonographMain::kStatePlaying);
}

// The record is rebuilt from hasrecord at each load. If it were also saved as an object of its
// own, a reload would bring back two, hence savedInZoneState must be false. Loading twice checks
// that a record already there is not made again.
TEST_F(FrontPorchTest, AReloadedPhonographHasItsRecordOnceAndNeverSavesItAsAnObject) {
  auto* phonograph = MakeOn<PhonographMain>("phonograph", ModelHandle());
  const std::unique_ptr<TextData> lines = TextData::CreateFromText("hasrecord = 1;", "phonograph");
  ASSERT_NE(lines, nullptr);
  phonograph->LoadVariables(*lines);
  phonograph->LoadVariables(*lines);
  EXPECT_EQ(phonograph->state, PhonographMain::kStatePlayed);
  Critter* record = manager.FindCritter("RecordOnPlayer");
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->savedInZoneState);
  EXPECT_EQ(manager.FindCritter("RecordOnPlayer1"), nullptr);
  EXPECT_EQ(phonograph->SaveVariables(), "\t\thasrecord = 1;\n");
}

// The step waits for the camera, not for the hero. When his walk ends first he idles and the step
// stays at 0; each end of a shot then moves the scene on, and the second one finishes it.
TEST_F(FrontPorchTest, TheHeroIdlesWhenHisWalkEndsBeforeTheShotAndIsHandedBackWhereHeStands) {
  // Set to true first so the test can see the scene take it away and give it back.
  hero->SetWhammyReady(true);
  hero->SetPosition(Vector3(0.0f, 0.0f, 2.2f));  // by hand: where the walk-in leaves him
  auto* scene = dynamic_cast<TaddoArrivalFrontPorchCutscene*>(
      ScriptManager::Instance().CreateScript("TaddoArrivalFrontPorchCutscene", nullptr));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(CurrentCamera(), "camera_01");
  EXPECT_EQ(ClipOf(hero), "taddo_walkstop_short");
  EXPECT_FALSE(hero->whammyReady);
  scene->OnStepAnimationFinished(TaddoArrivalFrontPorchCutscene::kActorHero);  // by hand: his walk's end
  EXPECT_EQ(ClipOf(hero), "taddo_idle15");
  EXPECT_EQ(scene->step, 0);
  scene->OnStepAnimationFinished(TaddoArrivalFrontPorchCutscene::kActorCamera);  // by hand: the shot's end
  EXPECT_EQ(CurrentCamera(), "camera_01b");
  scene->OnStepAnimationFinished(TaddoArrivalFrontPorchCutscene::kActorCamera);  // by hand: the shot's end
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(hero->GetScript(), heroBase);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->whammyReady);
  // The scene leaves him where the walk ended and does not move him to a mark of its own.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 2.2f));
}

}  // namespace
