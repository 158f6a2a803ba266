// The chopper ride out of the land of rides: both puppets start at the origin (their
// clips carry them), three camera steps, and the end, played or skipped, hides the
// hero at "locator_taddoend", sends the chopper home and tells its script 20; the
// chopper then opens the service door, removes its use pad and asks for the bump-off
// arena, arriving at "loadFromLandORides".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LandORidesTestSupport.h"
#include "levels/carnival/landorides/LandORidesCutscenes.h"
#include "levels/carnival/landorides/LandORidesZone.h"
#include "scene/ScriptManager.h"

namespace {

using landorides_test::LandORidesFixture;
using switch_test::RecordingTarget;

// Steps the ride's cutscene by hand through its animation-finished callbacks, so no clip has to
// play out, and reads the result from the log of recording scripts, the hero's fields and the
// level change asked for. The first test drives the scene directly against a recorded chopper. The
// second uses the real chopper script and finishes each step through the script on the current
// camera, so the whole chain from use to level change runs. The last two message the chopper and
// the door on their own, without a ride.
class TaddoRidesChopperCutsceneTest : public LandORidesFixture {
 protected:
  void SetUp() override {
    LandORidesFixture::SetUp();
    // The scene's end must put the hero at this point, (6, 0, 2).
    ReadLocators("[Locators]{ [locator_taddoend]{ Location = 6 0 2; K = 1 0 0; } }");
    // Away from the origin, so that finding him at zero after the start proves the scene moved
    // him.
    hero->SetWorldPosition(Vector3(3.0f, 0.0f, -4.0f));
  }

  TaddoRidesChopperCutscene* Start() {
    // The cast gives null both when no script was made and when it is of another type, so callers
    // assert on the result.
    return dynamic_cast<TaddoRidesChopperCutscene*>(
        ScriptManager::Instance().CreateScript("TaddoRidesChopperCutscene", nullptr));
  }
};

TEST_F(TaddoRidesChopperCutsceneTest, TheRideEndsBySendingTheChopperOnEvenWhenSkipped) {
  // Both passes share one fixture, so each must clear its chopper away before the next one begins.
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "skipped" : "played");
    RecordingTarget* chopper = Make<RecordingTarget>("chopper", Vector3(10.0f, 0.0f, 10.0f));
    // Home is set by hand to where the chopper stands. The scene takes it to the origin, so being
    // back at (10, 0, 10) afterwards shows it was sent home.
    chopper->GetCritter()->homePosition = Vector3(10.0f, 0.0f, 10.0f);
    // Ready beforehand, so both checks mean something: the scene takes the flag away and its end
    // gives it back.
    hero->SetWhammyReady(true);
    TaddoRidesChopperCutscene* scene = Start();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(hero->GetWorldPosition(), Vector3());
    EXPECT_EQ(chopper->GetNode()->GetWorldPosition(), Vector3());
    EXPECT_FALSE(hero->whammyReady);
    EXPECT_EQ(ClipOf(hero), "taddo_lor_chopperride");
    EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(chopper->GetNode())), "chopper_lor_chopperride");
    EXPECT_EQ(CurrentCamera(), "camera_lor_01");
    // The puppets' clips move nothing on.
    scene->OnStepAnimationFinished(TaddoRidesChopperCutscene::kActorHero);
    scene->OnStepAnimationFinished(TaddoRidesChopperCutscene::kActorChopper);
    // Only the camera's finish may advance the step. If a puppet's did too, the three finishes
    // here would run through the cameras at once.
    EXPECT_EQ(scene->step, 0);
    scene->OnStepAnimationFinished(TaddoRidesChopperCutscene::kActorCamera);
    EXPECT_EQ(CurrentCamera(), "camera_lor_02");
    // The skipped pass breaks off at the second camera, while the played one goes on through the
    // third. The checks below are shared, so both ways out must leave the same state.
    if (skipped) {
      // The flag is raised first, so that End already runs as a cancelled scene.
      scene->cancelled = true;
      scene->End();
    } else {
      scene->OnStepAnimationFinished(TaddoRidesChopperCutscene::kActorCamera);
      EXPECT_EQ(CurrentCamera(), "camera_lor_03");
      scene->OnStepAnimationFinished(TaddoRidesChopperCutscene::kActorCamera);
    }
    EXPECT_FALSE(scene->IsAlive());
    EXPECT_EQ(chopper->log, std::vector<std::string>{"TaddoRidesChopperCutscene 20"});
    // The recording script is on top again, so the scene has left no actor script on the chopper.
    EXPECT_EQ(chopper->GetNode()->GetScript(), chopper);
    EXPECT_EQ(chopper->GetNode()->GetWorldPosition(), Vector3(10.0f, 0.0f, 10.0f));
    EXPECT_EQ(hero->GetScript(), heroBase);
    EXPECT_TRUE(hero->IsAlive());
    EXPECT_TRUE(Hidden(hero));
    EXPECT_EQ(hero->GetWorldPosition(), Vector3(6.0f, 0.0f, 2.0f));
    EXPECT_TRUE(hero->whammyReady);
    // The next pass makes another node named "chopper". The frame and the flush see this one
    // deleted first, so a search by name can't find it.
    chopper->GetNode()->Destroy();
    Frame({});
    scene_delete_test::FlushSceneDeletes();
  }
}

TEST_F(TaddoRidesChopperCutsceneTest, TheChopperTakesTheHeroToTheBumpOffArena) {
  RecordingTarget* door = Make<RecordingTarget>("doorservice");
  RecordingTarget* pad = Make<RecordingTarget>("activator_chopper");
  ChopperMain* chopper = Make<ChopperMain>("chopper");
  EXPECT_TRUE(chopper->IsActivatable());
  // Other numbers do nothing.
  for (int32_t number : {0, 6, 9, 10, 21, 22}) chopper->HandleMessage(nullptr, number, 0);
  EXPECT_TRUE(door->log.empty());
  EXPECT_FALSE(levels->changeRequested);

  // Use starts the ride; its end sends the chopper 20.
  chopper->Activate();
  EXPECT_EQ(ClipOf(dynamic_cast<GatorNode*>(chopper->GetNode())), "chopper_lor_chopperride");
  // The camera is looked up afresh each time round, because finishing one step makes the next
  // step's camera current. The last finish ends the scene, which sends the chopper its message.
  for (int n = 0; n < TaddoRidesChopperCutscene::kStepCount; ++n) {
    // The step camera's path end: the camera's actor script is the top one on it.
    TorvaSceneNode* camera = GetCameraManager()->FindCamera(CurrentCamera());
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetScript(), nullptr);
    camera->GetScript()->OnAnimationFinished();
  }
  EXPECT_EQ(door->log, std::vector<std::string>{"chopper 22"});
  EXPECT_EQ(pad->log, std::vector<std::string>{"chopper 21"});
  EXPECT_EQ(hero->fields.targetLocation, "loadFromLandORides");
  EXPECT_FALSE(hero->fields.ridingTrolley);
  // The change is only requested here, so the test reads the destination and no level loads.
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\carnival");
  EXPECT_EQ(levels->nextArea, "bumpercarbumpoff");
  EXPECT_FALSE(chopper->IsAlive());
}

// No "activator_chopper" exists here, and the go message comes straight from the test. The door's
// message and the area change must not depend on finding the pad.
TEST_F(TaddoRidesChopperCutsceneTest, WithoutItsUsePadTheChopperStillLeaves) {
  RecordingTarget* door = Make<RecordingTarget>("doorservice");
  ChopperMain* chopper = Make<ChopperMain>("chopper");
  chopper->HandleMessage(nullptr, ChopperMain::kMessageGo, 0);
  EXPECT_EQ(door->log, std::vector<std::string>{"chopper 22"});
  EXPECT_EQ(levels->nextArea, "bumpercarbumpoff");
  EXPECT_FALSE(chopper->IsAlive());
}

TEST_F(TaddoRidesChopperCutsceneTest, TheServiceDoorOpensWithItsOwnClip) {
  DoorServiceMain* door = Make<DoorServiceMain>("doorservice");
  // Fatal, because the next line reads the clip's name.
  ASSERT_TRUE(door->openClip);
  // Folder, extension and letter case are dropped, so only the bare clip name counts.
  EXPECT_EQ(ToLower(StripExtension(GetFileName(door->openClip->name))), "doorservice_open");
  door->HandleMessage(nullptr, BasicDoorMain::kMessageSetOpen, 0);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
}

}  // namespace
