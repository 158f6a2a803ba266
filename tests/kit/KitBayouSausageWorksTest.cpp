// The sausage works played from our data: a new game loaded into the zone, the real hero,
// his camera and the HUD, driven by the pad.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/AchievementsTestSupport.h"
#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/sausageworks/SausageCritterMain.h"
#include "levels/bayou/sausageworks/SausageConveyorMain.h"
#include "levels/bayou/sausageworks/SausageGrinderMain.h"
#include "levels/bayou/sausageworks/SausageMakerMain.h"
#include "levels/bayou/sausageworks/SausageWorksHud.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "objects/CarriedObject.h"
#include "platform/GamePad.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaSceneNode.h"

namespace {

using SausageWorksAchievements = achievements_test::RecordingAchievements;

class KitBayouSausageWorks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the sausage works alone; the way in is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "sausageworks")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    Refind();
  }

  void Refind() {
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
    Critter* grinderNode = kit.FindCritter("sausagegrinder");
    ASSERT_NE(grinderNode, nullptr);
    grinder = dynamic_cast<SausageGrinderMain*>(grinderNode->GetScript());
    ASSERT_NE(grinder, nullptr);
  }

  void Stick(int16_t y) {
    platform::GamePadState state;
    state.thumbLY = y;
    kit.Pad(0, state);
  }

  std::string HeroTop() const {
    const std::vector<std::string> stack = kit.ScriptStack(*hero);
    return stack.empty() ? std::string() : stack.back();
  }

  int HudCount() const {
    int count = 0;
    for (TorvaSceneNode* child : TorvaEngine::Instance()->GetSceneManager()->GetRoot()->GetChildren()) {
      count += dynamic_cast<SausageWorksHud*>(child) != nullptr && child->IsAlive() ? 1 : 0;
    }
    return count;
  }

  // The hero, carrying the critter, put just south of the funnel facing it.
  void CarryToTheFunnel(const std::string& critterName) {
    auto* critter = dynamic_cast<CarriedObject*>(kit.FindCritter(critterName));
    ASSERT_NE(critter, nullptr);
    hero->PickUpObject(critter);
    ASSERT_TRUE(kit.Step(5));
    ASSERT_EQ(hero->carriedObject.Get(), critter);
    hero->SetWorldPosition(Vector3(2.7f, 0.0f, 2.3f));
    hero->SetRotation(Quaternion());
    ASSERT_TRUE(kit.Step());
    // His camera behind him, so the stick's forward is his.
    auto* camera = dynamic_cast<TaddoCam*>(kit.FindCamera("taddocam"));
    ASSERT_NE(camera, nullptr);
    camera->ResetBehindTaddo(true);
    ASSERT_TRUE(kit.Step());
  }

  // Drops the critter into the funnel's mouth from above it.
  void DropIntoTheFunnel(const std::string& critterName) {
    Critter* critter = kit.FindCritter(critterName);
    ASSERT_NE(critter, nullptr);
    critter->SetWorldPosition(Vector3(2.7f, 0.8f, 2.65f));
    critter->velocity = Vector3();
  }

  SausageMakerMain* Maker() const { return ScriptOf<SausageMakerMain>(kit, "sausagemaker"); }

  // One ball of goo from the delivery of the critter, through its flight, to the grinder
  // back at rest with the works idle.
  void GrindOneBall(const std::string& critterName) {
    DropIntoTheFunnel(critterName);
    ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateGooInFlight; }, 900))
        << critterName << " gave no goo; grinder state " << grinder->state;
    ASSERT_TRUE(kit.StepUntil(
        [&] { return grinder->state == SausageGrinderMain::kStateIdle && IsSausageWorksIdle(); }, 900))
        << critterName << ": the ball never ended; grinder state " << grinder->state;
  }

  GameKit kit;
  Taddo* hero = nullptr;
  SausageGrinderMain* grinder = nullptr;
};

TEST_F(KitBayouSausageWorks, TheWorksObjectsStandWhereTheLayoutSaysWithTheirScripts) {
  const std::vector<PlacedCritter> placed = {
      {"sausagegrinder", "sausagegrindermain", 2.7f, 2.65f},
      {"sasuagegrindernose", "", 2.7f, 3.0f},
      {"sausagecatcher", "", 2.7f, 7.7f},
      {"beaver01", "beavermain", 7.5f, 3.5f},
      {"beaver02", "beavermain", 8.0f, 1.5f},
      {"mouse01", "mousemain", 5.0f, 4.0f},
      {"mouse02", "mousemain", 9.0f, 4.0f},
      {"raccoon01", "raccoonmain", 10.0f, 7.5f},
      {"raccoon02", "raccoonmain", 4.0f, 1.5f},
  };
  // Critters may have scurried a little since the load.
  ASSERT_NO_FATAL_FAILURE(ExpectPlaced(kit, placed, 0.5f));
  EXPECT_NE(kit.FindLocator("locator_taddoFinished"), nullptr);
  for (const char* camera : {"camera_sausagegrinder", "camera_sausagemaker", "camera_sausagepress",
                             "camera_sausageCatcher", "camera_ConveyorA", "camera_conveyorh"}) {
    EXPECT_NE(kit.FindCamera(camera), nullptr) << camera;
  }
  EXPECT_NE(kit.FindNode("grinderFunnel"), nullptr);
  // The grinder found its nose, and the counters are up with the hint spoken.
  EXPECT_NE(grinder->nose.Get(), nullptr);
  EXPECT_FALSE(grinder->virginTaddo);
  EXPECT_EQ(HudCount(), 1);
  EXPECT_TRUE(IsSausageWorksIdle());
}

TEST_F(KitBayouSausageWorks, TheHeroCarriesABeaverIntoTheFunnelAndIsFlungOut) {
  kit.LogMessages(true);
  CarryToTheFunnel("beaver01");
  Stick(20000);
  ASSERT_TRUE(kit.StepUntil([&] { return HeroTop() == "taddospitfromgrinder"; }, 600))
      << "never reached the funnel: " << HeroTop() << " at " << hero->GetWorldPosition().x << " "
      << hero->GetWorldPosition().y << " " << hero->GetWorldPosition().z;
  Stick(0);
  EXPECT_EQ(hero->carriedObject.Get(), nullptr);
  EXPECT_FALSE(hero->controlEnabled);
  bool delivered = false;
  for (const KitMessage& message : kit.Messages()) {
    delivered = delivered || (message.receiver == "sausagegrinder" && message.number == 20 && !message.timed);
  }
  EXPECT_TRUE(delivered);
  // Flung up and off to a side; the grinder's sequence holds him where he is until it ends.
  EXPECT_NEAR(hero->velocity.y, 4.0f, 0.2f);
  EXPECT_NEAR(std::hypot(hero->velocity.x, hero->velocity.z), 2.0f, 0.05f);

  // The first critter of the save: its own sequence, its grind and a ball of goo.
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateFirstSequence; }, 10));
  EXPECT_FALSE(IsSausageWorksIdle());
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(ToLower(kit.CurrentCamera()->GetName()), "camera_sausagegrinder");
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateFirstGrind; }, 180))
      << "the critter did not fall back into the funnel";
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateGooInFlight; }, 300));
  EXPECT_TRUE(grinder->firstCritter);
  // Whatever the ball meets, the grinder and the hero come back.
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateIdle; }, 600));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && HeroTop() == "taddomain"; }, 300)) << HeroTop();
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(IsSausageWorksIdle());
  // The beaver was sent home.
  const Vector3 beaver = kit.FindCritter("beaver01")->GetWorldPosition();
  EXPECT_NEAR(beaver.x, 7.5f, 0.5f);
  EXPECT_NEAR(beaver.z, 3.5f, 0.5f);
}

TEST_F(KitBayouSausageWorks, SavedMidSequenceAndContinuedTheWorksAreIdleAndTheGrinderRemembers) {
  CarryToTheFunnel("beaver01");
  Stick(20000);
  ASSERT_TRUE(kit.StepUntil([&] { return HeroTop() == "taddospitfromgrinder"; }, 600));
  Stick(0);
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateGooInFlight; }, 600));
  ASSERT_FALSE(IsSausageWorksIdle());
  ASSERT_TRUE(grinder->firstCritter);
  grinder->taddoHitCount = 2;
  kit.Save();
  ASSERT_TRUE(kit.Continue(0)) << kit.Error();
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  Refind();
  EXPECT_EQ(kit.CurrentZone(), "sausageworks");
  EXPECT_TRUE(IsSausageWorksIdle());
  EXPECT_EQ(grinder->state, SausageGrinderMain::kStateIdle);
  EXPECT_FALSE(grinder->virginTaddo);
  EXPECT_TRUE(grinder->firstCritter);
  EXPECT_EQ(grinder->taddoHitCount, 2);
  EXPECT_EQ(HudCount(), 1);
  // He was saved standing in the funnel's mouth: shown, and flung out of it once more.
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled && HeroTop() == "taddomain"; }, 300)) << HeroTop();
  EXPECT_TRUE(IsSausageWorksIdle());
}

TEST_F(KitBayouSausageWorks, ThreeBallsMakeASausageWhoseCatchEndsTheZoneAtJimmys) {
  auto achievements = std::make_shared<SausageWorksAchievements>();
  AchievementsManager::Install(achievements);
  SausageMakerMain* maker = Maker();
  ASSERT_NE(maker, nullptr);
  auto* level = dynamic_cast<BayouLevelMain*>(kit.Levels()->currentLevel->levelScript);
  ASSERT_NE(level, nullptr);
  // The first critter of the save takes its own sequence first.
  GrindOneBall("beaver01");
  EXPECT_TRUE(maker->firstCatch);
  EXPECT_EQ(maker->gooCount, 1);
  GrindOneBall("mouse01");
  EXPECT_EQ(maker->gooCount, 2);
  EXPECT_FALSE(level->sausageFound);
  GrindOneBall("raccoon01");
  // The third catch squirts the sausage onto its catcher.
  ASSERT_TRUE(kit.StepUntil([&] { return level->sausageFound; }, 600)) << "the sausage was not caught";
  EXPECT_EQ(maker->gooCount, 0);
  ASSERT_TRUE(kit.Step(2));
  EXPECT_EQ(ToLower(kit.CurrentCamera()->GetName()), "camera_sausagecatcher");
  for (const char* critter : {"beaver01", "beaver02", "mouse01", "mouse02", "raccoon01", "raccoon02"}) {
    EXPECT_EQ(kit.FindCritter(critter), nullptr) << critter;
  }
  // Three seconds on the catcher, then the hero celebrates at the zone's end.
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const Vector3 at = hero->GetWorldPosition();
        return std::hypot(at.x - 4.5f, at.z - 7.5f) < 0.1f;
      },
      400))
      << "the hero was not placed at the zone's end";
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden)) << "he celebrates unseen";
  // When the celebration ends, he is sent to Jimmy's hub and lands in front of Jimmy.
  ASSERT_TRUE(kit.StepUntil([&] { return kit.CurrentZone() == "crawdadjimmys"; }, 1200))
      << "the celebration did not end the visit";
  ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
  hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
  ASSERT_NE(hero, nullptr);
  EXPECT_NEAR(hero->GetWorldPosition().x, 4.0f, 0.05f);
  EXPECT_NEAR(hero->GetWorldPosition().z, 2.5f, 0.05f);
  EXPECT_TRUE(hero->fields.vehicle.empty());
  // The works' counters went with the works.
  EXPECT_EQ(HudCount(), 0);
  EXPECT_EQ(std::count(achievements->events.begin(), achievements->events.end(), std::make_pair(11, 1)), 1);
  AchievementsManager::Install(nullptr);
}

TEST_F(KitBayouSausageWorks, ACritterRidesAReversedBeltAndLeavesItAtTheBeltsSpeed) {
  Critter* beltNode = kit.FindCritter("conveyorG");
  ASSERT_NE(beltNode, nullptr);
  auto* belt = dynamic_cast<SausageConveyorMain*>(beltNode->GetScript());
  ASSERT_NE(belt, nullptr);
  // Its switch's pull: the wait, then the ramp through 0 to running backwards.
  belt->Activate();
  ASSERT_TRUE(kit.StepUntil([&] { return belt->currentSpeed == belt->targetSpeed && belt->currentSpeed < 0.0f; }, 600));
  EXPECT_TRUE(hero->controlEnabled);
  // A mouse set down on the belt's middle rides it towards -x and drops off its end (x 8.25).
  Critter* mouse = kit.FindCritter("mouse02");
  ASSERT_NE(mouse, nullptr);
  auto* critter = dynamic_cast<SausageCritterMain*>(mouse->GetScript());
  ASSERT_NE(critter, nullptr);
  mouse->SetWorldPosition(Vector3(9.5f, 0.12f, 2.65f));
  ASSERT_TRUE(kit.StepUntil(
      [&] { return critter->state == SausageCritterMain::kStateRiding && mouse->onGround; }, 60));
  float lastX = mouse->GetWorldPosition().x;
  float speedOnBelt = 0.0f;
  ASSERT_TRUE(kit.StepUntil(
      [&] {
        const float x = mouse->GetWorldPosition().x;
        if (critter->state == SausageCritterMain::kStateRiding || critter->state == SausageCritterMain::kStateTalking) {
          // The frame it slides over the edge carries it no more.
          if (x != lastX) speedOnBelt = (x - lastX) * 60.0f;
          lastX = x;
          return false;
        }
        return true;
      },
      300))
      << "the mouse never left the belt";
  EXPECT_NEAR(speedOnBelt, -0.75f, 0.05f);
  // Off the end in the air, it flies on at the belt's speed instead of dropping straight down.
  const float leftAt = mouse->GetWorldPosition().x;
  ASSERT_TRUE(kit.Step(3));
  EXPECT_LT(mouse->GetWorldPosition().x, leftAt - 0.02f);
  EXPECT_LT(mouse->GetWorldPosition().x, 8.3f);
}

TEST_F(KitBayouSausageWorks, AMissedBallGivesTheHeroBackAndTheGrinderGoesOn) {
  // The maker out of reach beyond the north wall: the nose aims the ball at it and the
  // wall stops the ball first.
  Critter* makerNode = kit.FindCritter("sausagemaker");
  ASSERT_NE(makerNode, nullptr);
  makerNode->SetWorldPosition(Vector3(2.7f, 0.0f, 20.0f));
  grinder->firstCritter = true;
  DropIntoTheFunnel("mouse01");
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateCameraGrind; }, 300));
  EXPECT_TRUE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateGooInFlight; }, 300));
  ASSERT_TRUE(kit.StepUntil([&] { return grinder->state == SausageGrinderMain::kStateIdle; }, 600))
      << "the missed ball left the grinder waiting";
  EXPECT_TRUE(IsSausageWorksIdle());
  EXPECT_FALSE(hero->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(HeroTop(), "taddomain");
  EXPECT_NE(ToLower(kit.CurrentCamera()->GetName()), "camera_sausagegrinder");
  EXPECT_EQ(Maker()->gooCount, 0);
}

}  // namespace
