// The midway's arrival: the zone script shows the broken glass shop only once the whole
// one is gone and readies the cutscene's music; the cutscene walks the hero in at
// "locator_taddoMidwayEnter" over twelve named shots while the "killerdillo" armadillos
// are away, and its end, played or skipped at any step, hands him back at
// "locator_taddoend" with no actor left behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MidwayPropsTestSupport.h"
#include "levels/carnival/midway/CarnivalEntranceCutscene.h"
#include "levels/carnival/midway/MidwayRegionMain.h"
#include "scene/ScriptManager.h"

namespace {

using midway_test::MidwayFixture;
using switch_test::RecordingTarget;
using Cutscene = CarnivalEntranceCutscene;

// Gives each test a zone with its locators read, two armadillos whose names begin with
// "killerdillo" and one whose name does not. The hero starts at (3, 0, -4), which is neither the
// entry spot (1, 0, 1) nor the end spot (6, 0, 2), so a placing that never happened shows up as a
// wrong position.
class CarnivalEntranceCutsceneTest : public MidwayFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the locators and the hero used below come from it.
    MidwayFixture::SetUp();
    ReadLocators(midway_test::kMidwayLocators);
    armadillos = {Make<RecordingTarget>("killerdillo01"), Make<RecordingTarget>("killerdillo02")};
    bystander = Make<RecordingTarget>("armadillo1");
    // placed by hand: this test covers this one behaviour alone
    hero->SetWorldPosition(Vector3(3.0f, 0.0f, -4.0f));
  }

  // Creating the script already plays the first shot; no separate begin call follows. The cast
  // gives null when the class is not registered under this name or is of another type, so callers
  // assert the result before using it.
  Cutscene* Start() {
    return dynamic_cast<Cutscene*>(ScriptManager::Instance().CreateScript("CarnivalEntranceCutscene", nullptr));
  }

  // Copies the links out as plain pointers. A test that wants to look at the actors after the end
  // must call this before End(), since the links read null from then on.
  std::vector<TorvaSceneNode*> Actors(const Cutscene& scene) {
    std::vector<TorvaSceneNode*> nodes;
    for (const NodeLink& made : scene.madeNodes) nodes.push_back(made.Get());
    return nodes;
  }

  std::vector<RecordingTarget*> armadillos;
  // Its name contains "armadillo" but lacks the "killerdillo" start, so it proves that the
  // cutscene picks its armadillos by name and leaves others alone.
  RecordingTarget* bystander = nullptr;
};

TEST_F(CarnivalEntranceCutsceneTest, TheZoneShowsTheBrokenShopOnlyWithoutTheWholeOne) {
  for (const bool shopStands : {true, false}) {
    SCOPED_TRACE(shopStands ? "shop standing" : "shop smashed");
    // The whole shop has to exist, or be absent, before the zone starts, as its presence at that
    // moment decides the outcome.
    RecordingTarget* shop = shopStands ? Make<RecordingTarget>("glassshop") : nullptr;
    RecordingTarget* broken = Make<RecordingTarget>("glassshopbroken");
    // The broken shop starts in the opposite state to the one expected. With the shop standing it
    // starts visible and must end hidden; with the shop smashed it starts hidden and must be
    // shown. A zone that did nothing would fail both rounds.
    broken->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, !shopStands, false);
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    Scene().AddNode(node, 0);
    auto* zone = new MidwayRegionMain(node);
    node->AttachScript(zone);
    zone->OnEnter(hero);  // sent by hand: this tests the zone's start alone
    EXPECT_EQ(Hidden(broken->GetNode()), shopStands);
    EXPECT_TRUE(MusicIs("CarnivalEntranceCutscene"));
    // Only the first start acts.
    broken->GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, !shopStands, false);
    // Another track is put on and the flag above is turned back, so a second start that acted
    // again would change both.
    PlayCutsceneMusic("other", false);
    zone->OnEnter(hero);  // sent by hand: this tests the zone's start alone
    EXPECT_EQ(Hidden(broken->GetNode()), !shopStands);
    EXPECT_TRUE(MusicIs("other"));
    // The whole shop must be gone before the next round, or the smashed case would still find it.
    if (shop != nullptr) shop->GetNode()->Destroy();
    broken->GetNode()->Destroy();
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(CarnivalEntranceCutsceneTest, BeginPlacesTheHeroHidesTheActorsAndSendsOnlyTheKillerdillosAway) {
  // Set beforehand, so that the false read below can only be the cutscene's doing.
  hero->SetWhammyReady(true);
  Cutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->step, 0);
  EXPECT_EQ(CurrentCamera(), "camera_01");
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(1.0f, 0.0f, 1.0f));
  EXPECT_EQ(ClipOf(hero), "taddo_midway_enter");
  EXPECT_FALSE(hero->whammyReady);
  for (TorvaSceneNode* actor : Actors(*scene)) {
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(Hidden(actor));
  }
  // The links hold only the actors the cutscene makes, so an actor's number is turned into an
  // index by taking off the first made actor's number.
  EXPECT_NE(scene->madeNodes[Cutscene::kActorArrow - Cutscene::kFirstMadeActor].Get()->GetFlags() &
                Cutscene::kArrowNodeFlag,
            0u);
  for (RecordingTarget* armadillo : armadillos) {
    EXPECT_TRUE(Hidden(armadillo->GetNode()));
    EXPECT_TRUE(armadillo->IsPaused());
  }
  EXPECT_FALSE(Hidden(bystander->GetNode()));
  EXPECT_FALSE(bystander->IsPaused());
  // Marking the scene cancelled before End() is how a skip is played here; it closes the scene so
  // that it does not outlive the test.
  scene->cancelled = true;
  scene->End();
}

TEST_F(CarnivalEntranceCutsceneTest, TheStepsUseTheirCamerasByExactNameAndShowTheActors) {
  // After "camera_09" comes "camera_010", not "camera_10". A name built by padding the number to
  // two digits would miss the last three cameras.
  const char* const cameras[Cutscene::kStepCount] = {"camera_01", "camera_02", "camera_03", "camera_04",
                                                     "camera_05", "camera_06", "camera_07", "camera_08",
                                                     "camera_09", "camera_010", "camera_011", "camera_012"};
  // Jeb, Fingers, the head, the arrow: shown after each step.
  const bool shown[Cutscene::kStepCount][Cutscene::kMadeActorCount] = {
      {false, false, false, false}, {false, false, false, false}, {true, true, true, true},
      {true, true, true, true},     {true, true, true, true},     {true, true, true, true},
      {false, false, true, false},  {true, true, true, true},     {false, true, false, true},
      {false, true, false, true},   {true, true, false, true},    {true, true, false, true}};
  Cutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  const std::vector<TorvaSceneNode*> actors = Actors(*scene);
  for (int32_t step = 0; step < Cutscene::kStepCount; ++step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(scene->step, step);
    EXPECT_EQ(CurrentCamera(), cameras[step]);
    // Reads one row of the table per step. At step 6, for example, only the head may be visible,
    // while Jeb, Fingers and the arrow are hidden again.
    for (int32_t i = 0; i < Cutscene::kMadeActorCount; ++i) EXPECT_EQ(!Hidden(actors[i]), shown[step][i]) << i;
    if (step == 2) {
      EXPECT_EQ(ClipOf(hero), "taddo_idle01");
    }
    // Only the camera's path moves the cutscene on.
    scene->OnStepAnimationFinished(Cutscene::kActorJeb);
    EXPECT_EQ(scene->step, step);
    // Moves on by one step, except on the last pass, where step 11 has no successor and the same
    // call ends the cutscene.
    scene->OnStepAnimationFinished(Cutscene::kActorCamera);
  }
  // The twelfth shot's end is the end, with the closing camera handing over to his own.
  EXPECT_FALSE(scene->IsAlive());
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(6.0f, 0.0f, 2.0f));
  EXPECT_EQ(CurrentCamera(), "taddocam");
  // A step outside the table is only recorded.
  Cutscene* again = Start();
  ASSERT_NE(again, nullptr);
  // Twelve is one past the last valid step, 11. The number is stored, but no shot is played, so
  // the first camera stays current.
  again->PlayStep(12);
  EXPECT_EQ(again->step, 12);
  EXPECT_EQ(CurrentCamera(), "camera_01");
  again->cancelled = true;
  again->End();
}

TEST_F(CarnivalEntranceCutsceneTest, ASkipAtAnyStepHandsTheHeroBackAndBringsTheArmadillosBack) {
  // The first, a middle and the last step, where different actors are on show when the skip comes.
  for (const int32_t skipAt : {0, 6, 11}) {
    for (const bool whammy : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "skipped at " << skipAt << (whammy ? ", whammy ready" : ""));
      hero->SetWhammyReady(whammy);
      // Control is off before the start, so the end must switch it on and not merely restore what
      // it found. The whammy is the opposite: it must come back as it was, true or false.
      hero->controlEnabled = false;
      Cutscene* scene = Start();
      ASSERT_NE(scene, nullptr);
      // Taken before the end, because these nodes are checked once the links have been cleared.
      const std::vector<TorvaSceneNode*> actors = Actors(*scene);
      for (int32_t n = 0; n < skipAt; ++n) scene->OnStepAnimationFinished(Cutscene::kActorCamera);
      ASSERT_EQ(scene->step, skipAt);
      scene->cancelled = true;
      scene->End();
      EXPECT_FALSE(scene->IsAlive());
      EXPECT_EQ(hero->GetWorldPosition(), Vector3(6.0f, 0.0f, 2.0f));
      EXPECT_EQ(hero->GetScript(), heroBase);
      EXPECT_FALSE(Hidden(hero));
      EXPECT_TRUE(hero->controlEnabled);
      EXPECT_TRUE(hero->idleReady);
      EXPECT_EQ(hero->whammyReady, whammy);
      EXPECT_EQ(CurrentCamera(), "taddocam");
      // The nodes are no longer alive but can still be asked, since the flush that completes the
      // deletion comes after the checks.
      for (TorvaSceneNode* actor : actors) EXPECT_FALSE(actor->IsAlive());
      for (const NodeLink& made : scene->madeNodes) EXPECT_EQ(made.Get(), nullptr);
      for (RecordingTarget* armadillo : armadillos) {
        EXPECT_FALSE(Hidden(armadillo->GetNode()));
        EXPECT_FALSE(armadillo->IsPaused());
      }
      scene_delete_test::FlushSceneDeletes();
    }
  }
}

TEST_F(CarnivalEntranceCutsceneTest, AZoneWithoutItsLocatorsLeavesTheHeroWhereHeStands) {
  // Cleared before the start, so both the entry and the end find no locator. Neither may move the
  // hero, yet the end must still give him control.
  locators->Clear();
  Cutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(3.0f, 0.0f, -4.0f));
  scene->cancelled = true;
  scene->End();
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(3.0f, 0.0f, -4.0f));
  EXPECT_TRUE(hero->controlEnabled);
}

}  // namespace
