/*
 * Tests the goo's way from ball to solved works. A ball registered as "sausagegiblets" is caught
 * when a frame finds it in reach, the catch is counted when its clip ends, and enough catches make
 * the maker squirt a sausage. The second fixture drops that sausage on the floor, where it bursts,
 * or on the catcher, which solves the works. Balls are found by name, so each must be unregistered
 * before the next one is made. The grinder is a recorder throughout, and its log shows when the
 * maker reports back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SausageConveyorTestSupport.h"
#include "levels/bayou/sausageworks/SausageMain.h"
#include "levels/bayou/sausageworks/SausageMakerMain.h"
#include "foundation/TextData.h"
#include "objects/LocatorManager.h"

namespace {

using switch_test::RecordingTarget;

// The maker at the origin facing +z, the grinder recording what it is told.
class SausageMaker : public sausage_test::SausageWorksFixture {
 protected:
  void SetUp() override {
    SausageWorksFixture::SetUp();
    // The grinder's node must carry this name, since the maker's messages reach it by that and the
    // tests read them from its log.
    grinder = Make<RecordingTarget>("sausagegrinder");
    maker = Make<SausageMakerMain>("sausagemaker");
  }

  // Registered as well as added to the scene, because the maker looks the ball up by name in the
  // critter manager. It has no script or speed and stays where it is put.
  Critter* Ball(const Vector3& at) {
    auto* ball = new Critter();
    ball->SetName("sausagegiblets");
    ball->SetPosition(at);
    Scene().AddNode(ball, 0);
    manager.RegisterCritter("sausagegiblets", ball);
    return ball;
  }

  int32_t Goo() {
    // 99 is no answer the tests expect, so a query that was never answered can't pass for -1 or a
    // real count.
    int32_t count = 99;
    maker->HandleMessage(nullptr, SausageMakerMain::kMessageQueryGoo, &count);
    return count;
  }

  // A ball in reach, caught, then gone into the maker; the catch clip plays out.
  void CatchOne() {
    Critter* ball = Ball(Vector3(0.0f, 1.0f, 1.0f));
    Frame({maker});
    ASSERT_TRUE(maker->state == SausageMakerMain::kStateCatch || maker->state == SausageMakerMain::kStateFirstCatch);
    // The ball goes without a forget message, so the catch still counts. Unregistering it keeps
    // the maker from catching the same ball again on its next idle frame; 0.6 s outlasts the
    // half-second clip.
    ball->Destroy();
    manager.UnregisterCritter("sausagegiblets", ball);
    Run(0.6f, {maker});
  }

  RecordingTarget* grinder = nullptr;
  SausageMakerMain* maker = nullptr;
};

TEST_F(SausageMaker, ABallIsCaughtByItsDistanceAlongTheMakersFacingOnly) {
  struct Case {
    const char* what;
    Vector3 ball;
    bool caught;
  };
  // With the maker at the origin facing +z, the distance that matters is the ball's z alone. So
  // (30, 0.45, 0) counts as 0 and -30 behind as less than the reach, and both are caught; the
  // limit lies between 5.2 and 5.3.
  const Case cases[] = {
      {"ahead, out of reach", Vector3(0.0f, 0.45f, 5.3f), false},
      {"ahead, just in reach", Vector3(0.0f, 0.45f, 5.2f), true},
      {"far above, in reach along the facing", Vector3(0.0f, 40.0f, 1.0f), true},
      {"far beside", Vector3(30.0f, 0.45f, 0.0f), true},
      {"far behind", Vector3(0.0f, 0.45f, -30.0f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last row's catch is dropped before its clip ends. That also leaves firstCatch unset,
    // which is why each caught row expects the first-catch state.
    maker->SetState(SausageMakerMain::kStateIdle);
    maker->caughtGoo = nullptr;
    Critter* ball = Ball(c.ball);
    Frame({maker});
    EXPECT_EQ(maker->state, c.caught ? SausageMakerMain::kStateFirstCatch : SausageMakerMain::kStateIdle);
    EXPECT_EQ(maker->caughtGoo, c.caught ? ball : nullptr);
    manager.UnregisterCritter("sausagegiblets", ball);
    ball->Destroy();
  }
  // Turned about, the maker's reach lies the other way.
  maker->SetState(SausageMakerMain::kStateIdle);
  maker->GetNode()->SetRotation(Quaternion::FromDirection(Vector3(0.0f, 0.0f, -1.0f)));
  // Facing -z, this ball is 5.3 ahead and out of reach. Had the facing been ignored it would count
  // as behind and be caught, like the last row above.
  Ball(Vector3(0.0f, 0.45f, -5.3f));
  Frame({maker});
  EXPECT_EQ(maker->state, SausageMakerMain::kStateIdle);
}

TEST_F(SausageMaker, ThreeCatchesSquirtASausageWhileTheHeroWatches) {
  EXPECT_EQ(Goo(), -1) << "nothing caught yet";
  CatchOne();
  EXPECT_TRUE(maker->firstCatch);
  EXPECT_EQ(Goo(), 1);
  EXPECT_EQ(maker->state, SausageMakerMain::kStateIdle);
  EXPECT_EQ(grinder->log, (std::vector<std::string>{"sausagemaker 23"}));
  EXPECT_TRUE(IsSausageWorksIdle());

  // A later catch uses state 1 and shows the press 0.1 s in.
  Ball(Vector3(0.0f, 1.0f, 1.0f));
  Frame({maker});
  EXPECT_EQ(maker->state, SausageMakerMain::kStateCatch);
  // The camera change comes 0.1 s into the catch, so 0.15 s is past it and still well before the
  // clip ends.
  Run(0.15f, {maker});
  EXPECT_EQ(CurrentCamera(), "camera_sausagepress");
  manager.UnregisterCritter("sausagegiblets", manager.FindCritter("sausagegiblets"));
  Run(0.5f, {maker});
  EXPECT_EQ(Goo(), 2);
  EXPECT_EQ(CurrentCamera(), "taddocam");

  // A stand-in for the hero's own script, under the one the squirt pushes.
  hero->AttachScriptByName("noscript");
  grinder->log.clear();
  CatchOne();
  EXPECT_EQ(maker->state, SausageMakerMain::kStateSquirt);
  EXPECT_EQ(hero->GetScriptStack().size(), 2u);
  // The squirt uses up the goo and the count starts again from 0, not from the -1 that means
  // nothing was ever caught.
  EXPECT_EQ(Goo(), 0);
  EXPECT_EQ(CurrentCamera(), "camera_sausagemaker");
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_TRUE((hero->GetFlags() & TorvaSceneNode::kFlagHidden) != 0);
  // The third catch is reported with 23 like the others, and 22 follows as the squirt begins.
  EXPECT_EQ(grinder->log, (std::vector<std::string>{"sausagemaker 23", "sausagemaker 22"}));
  EXPECT_EQ(manager.FindCritter("sausage"), nullptr);

  // Timed from the squirt's start: the catch's last frames have run 0.6 - 0.5 s of it.
  Run(1.5f, {maker});
  Critter* sausage = manager.FindCritter("sausage");
  ASSERT_NE(sausage, nullptr);
  EXPECT_NE(dynamic_cast<SausageMain*>(sausage->GetScript()), nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  Run(1.5f, {maker});
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(IsSausageWorksIdle());
  EXPECT_EQ(hero->GetFlags() & TorvaSceneNode::kFlagHidden, 0u);
  EXPECT_EQ(hero->GetScriptStack().size(), 1u) << "only the pushed script goes";
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(grinder->log.back(), "sausagemaker 23");
  Run(1.2f, {maker});
  EXPECT_EQ(maker->state, SausageMakerMain::kStateIdle);
}

TEST_F(SausageMaker, CatchesThatDoNotCountOrNeverSquirt) {
  // A ball forgotten before the catch ends (it struck something else) counts nothing.
  Critter* ball = Ball(Vector3(0.0f, 1.0f, 1.0f));
  Frame({maker});
  // Cast to the base node type because a message argument remembers the type of pointer it was
  // given.
  maker->HandleMessage(nullptr, SausageMakerMain::kMessageForgetGoo, static_cast<TorvaSceneNode*>(ball));
  EXPECT_EQ(maker->caughtGoo, nullptr);
  manager.UnregisterCritter("sausagegiblets", ball);
  Run(0.6f, {maker});
  EXPECT_EQ(maker->state, SausageMakerMain::kStateIdle);
  EXPECT_EQ(Goo(), -1);
  EXPECT_TRUE(grinder->log.empty()) << "the grinder is not told";

  // With no goo asked for, the count only rises.
  GetGlobals().sausageGooPerSausage = 0;
  for (int32_t n = 1; n <= 4; ++n) {
    CatchOne();
    EXPECT_EQ(Goo(), n);
    EXPECT_EQ(maker->state, SausageMakerMain::kStateIdle);
  }
  EXPECT_EQ(manager.FindCritter("sausage"), nullptr);
}

// The sausage falling from above the catcher or the floor beside it.
class SausageDrop : public SausageMaker {
 protected:
  void SetUp() override {
    SausageMaker::SetUp();
    SetWorld(collide_test::MakeFloor(0.0f, 20.0f, 1));
    catcher = new Critter();
    catcher->SetName("sausagecatcher");
    // The catcher stands at the origin, half a unit above the floor, so the x of a drop decides
    // what it lands on: 0 hits the catcher, 3 misses it.
    catcher->SetPosition(Vector3(0.0f, 0.5f, 0.0f));
    catcher->SetModel(FloorModel(0.5f));
    Scene().AddNode(catcher, 0);
    manager.RegisterCritter("sausagecatcher", catcher);
    catcher->Update(0);
    const std::unique_ptr<TextData> world =
        TextData::CreateFromText("[Locators]{ [locator_taddoFinished] { Location = 4 0 9; K = 1 0 0; } }", "world");
    locators.ReadLocators(*world, nullptr);
    // The order matters, since the expected logs are matched by index. Three are named like
    // critters, one like a switch, and the rabbit is there to show that other nodes are left
    // alone.
    for (const char* name : {"raccoon1", "beaver2", "mouse3", "activator_switch1", "rabbit"}) {
      others.push_back(Make<RecordingTarget>(name));
    }
  }

  SausageMain* Drop(const Vector3& at) {
    // Spawned by script name, as the maker's sausage would be found in play, so the cast gives
    // null if another script was attached. The size is set before the first frame, when the fall
    // begins.
    Critter* node = manager.SpawnCritter("sausage", "sausage", nullptr, ModelHandle(), at, Quaternion(), 0);
    node->SetHeight(0.1f);
    node->SetRadius(0.05f);
    return dynamic_cast<SausageMain*>(node->GetScript());
  }

  Critter* catcher = nullptr;
  LocatorManager locators;
  std::vector<RecordingTarget*> others;
};

TEST_F(SausageDrop, OnTheFloorItBurstsAndNothingElseHappens) {
  SausageMain* sausage = Drop(Vector3(3.0f, 1.0f, 0.0f));
  ASSERT_NE(sausage, nullptr);
  EXPECT_EQ(sausage->GetCritter()->kind, kCritterVehicle);
  Run(1.0f, {sausage});
  EXPECT_FALSE(sausage->IsAlive()) << "burst on landing";
  EXPECT_EQ(manager.FindCritter("sausage"), nullptr);
  EXPECT_FALSE(Ask(BayouLevelMain::kAskSausageFound));
  // None of the bystanders may hear of a burst sausage, so the works carry on and another can be
  // made.
  for (RecordingTarget* other : others) EXPECT_TRUE(other->log.empty()) << other->GetNode()->GetName();
  EXPECT_TRUE(hero->controlEnabled);
}

TEST_F(SausageDrop, OnTheCatcherTheWorksAreSolvedAndEveryCritterLeaves) {
  SausageMain* sausage = Drop(Vector3(0.0f, 1.5f, 0.0f));
  ASSERT_NE(sausage, nullptr);
  // Hidden by the maker's squirt, which the catch pauses before it shows him again.
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  // Stops on the very frame of the catch, so the three seconds below are counted from there. The
  // cap of 60 frames makes a sausage that is never caught fail the test instead of hanging it.
  for (int frame = 0; frame < 60 && !sausage->caught; ++frame) Frame({sausage});
  ASSERT_TRUE(sausage->caught);
  EXPECT_TRUE(sausage->IsAlive()) << "a caught sausage does not burst";
  EXPECT_TRUE(Ask(BayouLevelMain::kAskSausageFound));
  EXPECT_EQ(CurrentCamera(), "camera_sausagecatcher");
  EXPECT_FALSE(hero->controlEnabled);
  EXPECT_TRUE(grinder->IsPaused());
  EXPECT_TRUE(maker->IsPaused());
  // The raccoon, beaver and mouse get 26, the switch gets 20, and the rabbit gets nothing.
  const std::vector<std::vector<std::string>> expected{
      {"sausage 26"}, {"sausage 26"}, {"sausage 26"}, {"sausage 20"}, {}};
  for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i]->log, expected[i]) << others[i]->GetNode()->GetName();
  const float y = sausage->GetNode()->GetWorldPosition().y;

  Run(2.9f, {sausage});
  EXPECT_FALSE(hero->controlEnabled) << "three seconds on the catcher";
  EXPECT_NEAR(sausage->GetNode()->GetWorldPosition().y, y, 1e-6f) << "it stays where it was caught";
  // 2.9 s and then 3.1 s lie on either side of the three-second hold, so both an early and a late
  // release would fail.
  Run(0.2f, {sausage});
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_TRUE(hero->celebrateRequested);
  EXPECT_EQ(hero->GetFlags() & TorvaSceneNode::kFlagHidden, 0u) << "he celebrates in sight";
  // The hero is moved to the locator set up in the fixture: Location 4 0 9 gives the x and z, and
  // K 1 0 0 makes him face +x.
  const Vector3 at = hero->GetWorldPosition();
  EXPECT_NEAR(at.x, 4.0f, 1e-4f);
  EXPECT_NEAR(at.z, 9.0f, 1e-4f);
  EXPECT_NEAR(hero->GetForwardVector().x, 1.0f, 1e-3f);
  EXPECT_EQ(CurrentCamera(), "taddocam");
}

}  // namespace
