// The gas can, the steamroller, its cutscene and the wall to the square, driven alone: the
// can is put in the hero's hands by hand, the steamroller is used by hand and the
// cutscene's steps and skip are made by hand.

#include "levels/frenchquarter/mainstreet/TaddoSteamrollerCutscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainstreetTestSupport.h"
#include "objects/CarriedObject.h"
#include "scene/ScriptManager.h"

namespace {

using mainstreet_test::MainstreetFixture;
using switch_test::RecordingTarget;

// Checks the steamroller scene from the hero's use of the roller to the state the street is left
// in. SetUp builds the props by name and gives the scene its two locators, so it has to run before
// any scene is created. One test reaches the scene through the roller with the can in hand, while
// the other two create the script by name and call its step ends directly. Those two finish in
// ExpectStreetAtTheEnd, which holds a skipped and a played scene to the same result.
class TaddoSteamrollerCutsceneTest : public MainstreetFixture {
 protected:
  void SetUp() override {
    MainstreetFixture::SetUp();
    // The first Location is where the hero stands once the scene has started, the second where he
    // must stand when it is over.
    ReadLocators(
        "[Locators]{ [locator_cutscene]{ Location = 0 0 5; K = 0 0 1; }"
        " [locator_taddoscene02]{ Location = 7 0 1; K = 1 0 0; } }");
    can = MakeOn<CanGasMain, CanGas>("cangas", ModelHandle(), Vector3(2.0f, 0.0f, 2.0f));
    wreck = Make<RecordingTarget>("reggiewreckage", Vector3(1.0f, 0.0f, 8.0f));
    roller = Make<SteamRollerMain>("steamroller", Vector3(5.0f, 0.0f, 5.0f));
    wall = Make<WallBlockingSquareMain>("wallblockingsquare");
    pad = Make<RecordingTarget>("activator_steamroller");
    bird = Make<RecordingTarget>("ambientbird01");
    // Ready beforehand, so the false seen after the start and the true seen at the end are both
    // the scene's doing.
    hero->SetWhammyReady(true);
  }

  Critter* Find(const std::string& name) {
    Critter* critter = manager.FindCritter(name);
    // A critter that is still listed but no longer alive counts as gone.
    return critter != nullptr && critter->IsAlive() ? critter : nullptr;
  }

  // In his hands, as a pick-up leaves it.
  void Carry(CarriedObject* object) {
    hero->AddChild(object);
    hero->carriedObject = object;
  }

  TaddoSteamrollerCutscene* Start() {
    // The cast gives null if no script of this type was made, so callers assert the result before
    // using it.
    return dynamic_cast<TaddoSteamrollerCutscene*>(
        ScriptManager::Instance().CreateScript("TaddoSteamrollerCutscene", nullptr));
  }

  // Reads the scene after its end, so call it before anything that could free the ended script.
  // The ASSERT inside leaves only this helper, not the calling test.
  void ExpectStreetAtTheEnd(TaddoSteamrollerCutscene* scene) {
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_EQ(wall->state, BasicDoorMain::kStateOpen);
    EXPECT_TRUE(wall->locked);
    for (const char* gone : {"cangas", "reggiewreckage", "steamroller"}) EXPECT_EQ(Find(gone), nullptr) << gone;
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(7.0f, 0.0f, 1.0f));
    EXPECT_TRUE(hero->whammyReady);
    EXPECT_FALSE(Hidden(hero));
    // With the base script on top again, the cutscene's actor script is off the hero.
    EXPECT_EQ(hero->GetScript(), heroBase);
    Critter* flat = Find("reggieflat");
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(Hidden(flat));
    EXPECT_TRUE(flat->savedInZoneState);
    EXPECT_EQ(flat->GetBlockName(), "reggieflat_base");
    EXPECT_EQ(flat->GetInstanceName(), "reggieflat_base");
    EXPECT_FALSE(bird->IsPaused());
    EXPECT_EQ(CurrentCamera(), "taddocam");
  }

  CanGasMain* can = nullptr;
  RecordingTarget* wreck = nullptr;
  SteamRollerMain* roller = nullptr;
  WallBlockingSquareMain* wall = nullptr;
  RecordingTarget* pad = nullptr;
  RecordingTarget* bird = nullptr;
};

TEST_F(TaddoSteamrollerCutsceneTest, OnlyTheGasCanInHisHandsStartsTheSteamroller) {
  EXPECT_TRUE(can->GetCarriedObject()->heavy);
  EXPECT_FALSE(roller->IsActivatable());
  // A longer name, "cangas2", and the right letters in another case, "CanGas", are both refused.
  auto* other = new CarriedObject();
  other->SetName("cangas2");
  Scene().AddNode(other, 0);
  Carry(other);
  EXPECT_FALSE(roller->IsActivatable());
  other->SetName("CanGas");
  EXPECT_FALSE(roller->IsActivatable());
  other->Destroy();
  // Replaces the pointer to the destroyed object before the roller looks at it again.
  Carry(can->GetCarriedObject());
  EXPECT_TRUE(roller->IsActivatable());

  // His heavy-carry state hears 23 with 1 and goes; the pad goes; the cutscene starts.
  auto* carrying = new RecordingTarget(hero);
  // Attached before the use so that it is on top to hear the message. The log must hold exactly
  // one entry, sender then number.
  hero->AttachScript(carrying);
  roller->Activate();  // used by hand: the steamroller alone
  EXPECT_EQ(carrying->log, std::vector<std::string>{"steamroller 23"});
  EXPECT_EQ(Find("activator_steamroller"), nullptr);
  auto* actor = dynamic_cast<CutsceneAnimationScript*>(hero->GetScript());
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->GetScriptBelow(), heroBase);
  // Activate hands back no scene, so it is reached through the driver of the hero's actor script.
  auto* scene = dynamic_cast<TaddoSteamrollerCutscene*>(actor->GetDriver());
  ASSERT_NE(scene, nullptr);
  scene->cancelled = true;  // skipped by hand
  scene->End();
}

TEST_F(TaddoSteamrollerCutsceneTest, ASkipBeforeStepNineStillLeavesTheWallOpenAndLockedAndFlatReggieShown) {
  TaddoSteamrollerCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(hero->GetWorldPosition(), Vector3(0.0f, 0.0f, 5.0f));
  EXPECT_FALSE(hero->whammyReady);
  EXPECT_EQ(CurrentCamera(), "camera_05");
  EXPECT_TRUE(bird->IsPaused());
  Critter* flat = Find("reggieflat");
  ASSERT_NE(flat, nullptr);
  EXPECT_TRUE(Hidden(flat));
  // Three camera reports take the scene from step 0 to 3, so the open wall and the visible flat
  // Reggie checked below have to come from End itself.
  for (int step = 1; step <= 3; ++step) scene->OnStepAnimationFinished(TaddoSteamrollerCutscene::kActorCamera);
  EXPECT_EQ(scene->step, 3);
  EXPECT_TRUE(bird->IsPaused());
  scene->cancelled = true;  // skipped by hand
  scene->End();
  ExpectStreetAtTheEnd(scene);
}

TEST_F(TaddoSteamrollerCutsceneTest, ThePlayedStepsFlattenReggieAtSixOpenTheWallAtNineAndEndTheSameWay) {
  TaddoSteamrollerCutscene* scene = Start();
  ASSERT_NE(scene, nullptr);
  // One row is what must be seen while a step plays, before its camera clip is reported finished.
  struct Seen {
    int step;
    const char* camera;
    const char* heroClip;
    bool heroHidden;
    bool wreckHidden;
  };
  // The hero's clips run across camera cuts: steps 0 to 2 share one clip and steps 3 and 4 the
  // next. Step 6 uses camera_10b, so from step 7 on the camera number is the step plus 4, not plus
  // 5.
  const Seen seen[] = {
      {0, "camera_05", "taddo_steamroller02", false, false}, {1, "camera_06", "taddo_steamroller02", false, true},
      {2, "camera_07", "taddo_steamroller02", true, false},  {3, "camera_08", "taddo_steamroller03", false, true},
      {4, "camera_09", "taddo_steamroller03", true, false},  {5, "camera_10", "taddo_steamroller04", false, true},
      {6, "camera_10b", "taddo_steamroller05", false, true}, {7, "camera_11", "taddo_steamroller05", false, true},
      {8, "camera_12", "taddo_steamroller06", false, true},  {9, "camera_13", "taddo_steamroller07", false, true},
      {10, "camera_14", "taddo_steamroller08", false, true},
  };
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.step);
    // Stops at once on a wrong step, since the checks below would compare against the wrong row.
    ASSERT_EQ(scene->step, s.step);
    EXPECT_EQ(CurrentCamera(), s.camera);
    EXPECT_EQ(ClipOf(hero), s.heroClip);
    EXPECT_EQ(Hidden(hero), s.heroHidden);
    EXPECT_EQ(Hidden(wreck->GetNode()), s.wreckHidden);
    EXPECT_EQ(Hidden(Find("reggieflat")), s.step < TaddoSteamrollerCutscene::kFlatStep);
    // No frames run in this loop, so the wall stays at opening through steps 9 and 10. The final
    // check wants it fully open, which the scene's end has to bring about.
    EXPECT_EQ(wall->state, s.step < TaddoSteamrollerCutscene::kWallStep ? BasicDoorMain::kStateClosed
                                                                          : BasicDoorMain::kStateOpening);
    // The actors' own clip ends move nothing on.
    scene->OnStepAnimationFinished(TaddoSteamrollerCutscene::kActorHero);  // reported by hand
    ASSERT_EQ(scene->step, s.step);
    // The report made at step 10, the eleventh, has no step to follow it and ends the scene.
    scene->OnStepAnimationFinished(TaddoSteamrollerCutscene::kActorCamera);  // reported by hand
  }
  ExpectStreetAtTheEnd(scene);
}

}  // namespace
