// The pumps' death cutscene and Reggie's talking wreckage, driven alone: the cutscene is
// started by name as the gas puddle starts it, its steps are moved on and its skip is
// made by hand, and the hero is placed by hand near or far from the wreckage.

#include "levels/frenchquarter/mainstreet/ReggiePrimoDieCutscene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "objects/Locator.h"
#include "scene/ScriptManager.h"

namespace {

using mainstreet_test::MainstreetFixture;
using switch_test::RecordingTarget;

// Sets the street up under the names the cutscene works with, with positions chosen so that a
// final place tells which locator was used. Both ways through the cutscene, skipped and played,
// are measured against one shared end state in ExpectStreetAfterTheBlast, so a change to one path
// that the other lacks shows up as a failure.
class ReggiePrimoDieCutsceneTest : public MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    // Each locator has its own spot: the hero must go from -4 0 0 to locator_cutscene at 0 0 5
    // when the scene begins, and stand at locator_taddoscene01, 6 0 2, when it is over.
    ReadLocators(
        "[Locators]{ [locator_cutscene]{ Location = 0 0 5; K = 0 0 1; }"
        " [locator_reggieRemains]{ Location = 1 0 8; K = 0 0 1; }"
        " [locator_primoRemains]{ Location = 3 0 8; K = 0 0 1; }"
        " [locator_particleRPExplosion]{ Location = 2 1 8; K = 0 0 1; }"
        " [locator_taddoscene01]{ Location = 6 0 2; K = 1 0 0; }"
        " [locator_gasCan]{ Location = 3 0 3; K = 1 0 0; } }");
    reggie = Make<RecordingTarget>("reggie", Vector3(1.0f, 0.0f, 8.0f));
    primo = Make<RecordingTarget>("primo", Vector3(3.0f, 0.0f, 8.0f));
    // The can starts hidden and away from locator_gasCan, so finding it visible at 3 0 3
    // afterwards proves that it was both moved and shown.
    can = Make<RecordingTarget>("cangas", Vector3(9.0f, 0.0f, 9.0f));
    can->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    reward = Make<RecordingTarget>("rewardreggieprimo");
    bird = Make<RecordingTarget>("ambientbird01");
    debris = Make<RecordingTarget>("debrisblowing06a");
    // placed by hand: this test covers this one behaviour alone
    hero->SetWorldPosition(Vector3(-4.0f, 0.0f, 0.0f));
    // Ready beforehand, so that the false after the start and the true after the end show it being
    // taken away and given back.
    hero->SetWhammyReady(true);
  }

  // The cast gives null if the name yields no script or one of another type, so callers assert on
  // the result. The opening has already run when this returns: the tests check its effects without
  // running a frame first.
  ReggiePrimoDieCutscene* Start() {
    return dynamic_cast<ReggiePrimoDieCutscene*>(ScriptManager::Instance().CreateScript("ReggiePrimoDieCutscene", nullptr));
  }

  // The live critter of that name; a deleted one waits for the scene's flush.
  Critter* Find(const std::string& name) {
    Critter* critter = manager.FindCritter(name);
    return critter != nullptr && critter->IsAlive() ? critter : nullptr;
  }

  // The street as both endings leave it.
  void ExpectStreetAfterTheBlast() {
    EXPECT_EQ(Find("reggie"), nullptr);
    EXPECT_EQ(Find("primo"), nullptr);
    for (const char* left : {"reggieremains", "primoremains", "reggiewreckage"}) {
      Critter* critter = Find(left);
      // A failed ASSERT here leaves only this helper, not the test that called it, so the checks
      // below are skipped while the test itself goes on.
      ASSERT_NE(critter, nullptr) << left;
      EXPECT_FALSE(Hidden(critter)) << left;
      EXPECT_TRUE(critter->savedInZoneState) << left;
    }
    EXPECT_EQ(Find("reggiewreckage")->GetBlockName(), "reggiewreckage_base");
    EXPECT_EQ(Find("primoremains")->GetInstanceName(), "primoremains");
    EXPECT_NE(dynamic_cast<ReggieWreckageMain*>(Find("reggiewreckage")->GetScript()), nullptr);
    // The whole log is compared, so a second message to the reward fails this just as a missing
    // one does.
    EXPECT_EQ(reward->log, std::vector<std::string>{"ReggiePrimoDieCutscene 23"});
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(6.0f, 0.0f, 2.0f));
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_FALSE(Hidden(hero));
    EXPECT_FALSE(Hidden(can->GetNode()));
    EXPECT_EQ(can->GetNode()->GetWorldPosition(), Vector3(3.0f, 0.0f, 3.0f));
    // The home position has to move along with the can; otherwise it would still be the 9 0 9
    // where the can was made.
    EXPECT_EQ(can->GetCritter()->homePosition, Vector3(3.0f, 0.0f, 3.0f));
    EXPECT_EQ(can->GetNode()->GetScript(), can);
    EXPECT_FALSE(Hidden(debris->GetNode()));
    EXPECT_FALSE(bird->IsPaused());
    EXPECT_EQ(CurrentCamera(), "taddocam");
  }

  // The blast deletes the nodes of reggie and primo, so after it the tests look those two up by
  // name through Find instead of using these pointers.
  RecordingTarget* reggie = nullptr;
  RecordingTarget* primo = nullptr;
  RecordingTarget* can = nullptr;
  RecordingTarget* reward = nullptr;
  RecordingTarget* bird = nullptr;
  RecordingTarget* debris = nullptr;
};

TEST_F(ReggiePrimoDieCutsceneTest, ASkipBeforeTheBlastStillDeletesThePumpsAndShowsWhatIsLeft) {
  ReggiePrimoDieCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  // Begin: everyone at the cutscene's spot, what comes later hidden, birds away.
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(hero->whammyReady);
  EXPECT_TRUE(Hidden(can->GetNode()));
  EXPECT_TRUE(Hidden(debris->GetNode()));
  EXPECT_TRUE(Hidden(Find("reggiewreckage")));
  EXPECT_TRUE(Hidden(Find("reggieremains")));
  EXPECT_TRUE(bird->IsPaused());
  EXPECT_EQ(bird->log, std::vector<std::string>{"ReggiePrimoDieCutscene 20"});
  EXPECT_EQ(CurrentCamera(), "camera_01");
  EXPECT_EQ(ClipOf(reggie->GetNode()), "reggie_anticflame");
  Run(3.0f, {scene});
  // Reggie still stands at 3 s, which proves the blast has not happened yet and that his removal
  // below is the work of End.
  ASSERT_NE(Find("reggie"), nullptr);
  scene->cancelled = true;  // skipped by hand: the skip's end alone
  scene->End();
  EXPECT_FALSE(scene->IsAlive());
  ExpectStreetAfterTheBlast();
  // The blast's timer went with the cutscene.
  Run(2.0f, {});
  // The 3 s before the skip and these 2 s reach past the blast's moment at about 4 s, so a timer
  // left running would have fired by now.
  EXPECT_EQ(reward->log.size(), 1u);
}

TEST_F(ReggiePrimoDieCutsceneTest, ThePlayedCutsceneBlowsUpThePumpsOnceAndEndsTheSameWay) {
  ReggiePrimoDieCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  // The two runs bracket the blast: not yet at 3.9 s, done by 4.1 s.
  Run(3.9f, {scene});
  EXPECT_FALSE(scene->blasted);
  Run(0.2f, {scene});
  EXPECT_TRUE(scene->blasted);
  EXPECT_EQ(Find("reggie"), nullptr);
  // The cutscene's own handles read null once the pumps are deleted, so the steps after the blast
  // and End have to work without them.
  EXPECT_EQ(scene->reggie.Get(), nullptr);
  EXPECT_EQ(scene->primo.Get(), nullptr);
  EXPECT_FALSE(Hidden(Find("reggieremains")));
  EXPECT_LT(GetCameraManager()->FindCamera("camera_01")->shakeMagnitude, 0.0f);
  // Actor reports move nothing on, but each counts for the achievement.
  scene->OnStepAnimationFinished(ReggiePrimoDieCutscene::kActorHero);  // reported by hand
  EXPECT_EQ(scene->step, 0);
  // Only the camera's reports advance the scene: three take step from 0 to 3, and the fourth, sent
  // below, finds no further step and ends it.
  for (int step = 1; step <= 3; ++step) {
    scene->OnStepAnimationFinished(ReggiePrimoDieCutscene::kActorCamera);  // reported by hand
    EXPECT_EQ(scene->step, step);
  }
  EXPECT_EQ(CurrentCamera(), "camera_04");
  // The can is already visible in the last step, before End has run.
  EXPECT_TRUE(Hidden(can->GetNode()) == false);
  EXPECT_EQ(ClipOf(hero), "taddo_steamroller01b");
  scene->OnStepAnimationFinished(ReggiePrimoDieCutscene::kActorCamera);
  EXPECT_FALSE(scene->IsAlive());
  ExpectStreetAfterTheBlast();
  // One event for each report: one from the hero, three from the camera in the loop and the
  // camera's closing one make five.
  EXPECT_EQ(achievements->events, (std::vector<std::pair<int32_t, int32_t>>(5, {15, 1})));
}

TEST_F(ReggiePrimoDieCutsceneTest, FrogsAndRoachesNearReggieAreClearedByTheirModelsFileName) {
  // The match ignores case, the folder with either kind of slash, and the extension, but the rest
  // must be equal in full: pitfrog_baseX fails although it begins with pitfrog_base.
  const std::pair<const char*, bool> names[] = {
      {"game:/models/pitfrog_base.gator", true}, {"game:\\models\\ROACH_BASE.gator", true},
      {"pitfrog_base", true}, {"game:/models/pitfrog_baseX.gator", false}, {"game:/models/frog.gator", false}};
  for (const auto& [name, cleared] : names) EXPECT_EQ(ReggiePrimoDieCutscene::IsClearedModel(name), cleared) << name;

  const ModelHandle frogModel = BoneModel("", Vector3(), Vector3(0.0f, 0.0f, 1.0f));
  // The handle gives only const access, hence the cast. Both frogs are made from this one handle,
  // so only their distance sets them apart.
  const_cast<GatorModel*>(frogModel.Get())->name = "game:/models/pitfrog_base.gator";
  // About 1.4 from Reggie at 1 0 8, while the second frog is about 29 away.
  auto* near = MakeOn<RecordingTarget>("pitfrog01", frogModel, Vector3(2.0f, 0.0f, 9.0f));
  auto* far = MakeOn<RecordingTarget>("pitfrog02", frogModel, Vector3(30.0f, 0.0f, 9.0f));
  ReggiePrimoDieCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(near->GetNode()->IsAlive());
  EXPECT_TRUE(far->GetNode()->IsAlive());
  // Primo is only 2 from Reggie and stays, so being near is not enough without a matching model
  // name.
  EXPECT_TRUE(primo->GetNode()->IsAlive());
  scene->cancelled = true;  // skipped by hand
  scene->End();
}

class ReggieWreckageMainTest : public MainstreetFixture {};

TEST_F(ReggieWreckageMainTest, TheWreckageIsSilentFarAwayAndSpeaksWithinFourSecondsNearBy) {
  ReggieWreckageMain* wreck = MakeOn<ReggieWreckageMain>(
      "reggiewreckage", BoneModel("move", Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)));
  ASSERT_EQ(wreck->deck.size(), 12u);
  EXPECT_FLOAT_EQ(wreck->GetCritter()->GetSoundDistance(), 8.0f);
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 30.0f));  // placed by hand: the distance alone
  // At 30 the hero is far outside the sound distance of 8, and 12 s is three times the longest
  // wait, so silence here is not just a late line.
  Run(12.0f, {wreck});
  EXPECT_TRUE(ui.subtitles.empty());
  hero->SetWorldPosition(Vector3(0.0f, 0.0f, 5.0f));
  EXPECT_TRUE(RunUntil([&] { return !ui.subtitles.empty(); }, 4.05f, {wreck}));
  ASSERT_EQ(ui.subtitles.size(), 1u);
  EXPECT_EQ(ui.subtitles[0].first.rfind("reggie_q_ms_", 0), 0u);
  EXPECT_EQ(ClipOf(wreck->GetNode()).rfind("reggiewreckage_stilltalking", 0), 0u);
  // The clip's end, then 2 to 4 s: the next line.
  EXPECT_FALSE(RunUntil([&] { return ui.subtitles.size() > 1; }, mainstreet_test::kClipSeconds + 1.9f, {wreck}));
  EXPECT_TRUE(RunUntil([&] { return ui.subtitles.size() > 1; }, 2.2f, {wreck}));
}

TEST_F(ReggieWreckageMainTest, TheDeckNeverRunsDryAndRepeatsAPairOnlyWhenItHoldsOne) {
  ReggieWreckageMain* wreck = MakeOn<ReggieWreckageMain>("reggiewreckage", ModelHandle());
  ASSERT_EQ(wreck->deck.size(), 12u);
  for (const auto& pair : wreck->deck) ASSERT_TRUE(pair.second);
  // Starts with an empty handle, so the first drawn pair passes the comparison with the one
  // before.
  ReggieWreckageMain::TalkPair last;
  for (int i = 0; i < 200; ++i) {
    const ReggieWreckageMain::TalkPair drawn = wreck->DrawPair();
    ASSERT_TRUE(drawn.second);
    // With 200 draws from 12 pairs each repeat is allowed except one straight after itself,
    // including where the deck starts over.
    EXPECT_NE(drawn.second.Get(), last.second.Get()) << i;
    EXPECT_EQ(wreck->deck.size(), 12u);
    last = drawn;
  }
  // With a single pair there is nothing else to pick, so the draw must give the same one again and
  // not keep looking for a different one.
  wreck->deck.resize(1);
  const auto only = wreck->deck.front().second.Get();
  EXPECT_EQ(wreck->DrawPair().second.Get(), only);
  EXPECT_EQ(wreck->DrawPair().second.Get(), only);
  EXPECT_EQ(wreck->deck.size(), 1u);
}

}  // namespace
