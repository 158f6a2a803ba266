// The sausage works' belts and maker played from our data: a new game loaded into the
// zone, the real hero and critters standing on the real belts, a real switch pulled, and
// the maker's sausage falling onto the real catcher.

#include <gtest/gtest.h>

#include <string>

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "kit/GameKit.h"
#include "kit/KitScripts.h"
#include "levels/bayou/BayouLevelMain.h"
#include "levels/bayou/sausageworks/SausageConveyorBelt.h"
#include "levels/bayou/sausageworks/SausageConveyorMain.h"
#include "levels/bayou/sausageworks/SausageMain.h"
#include "levels/bayou/sausageworks/SausageMakerMain.h"
#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "scene/TorvaCamera.h"
#include "shared/SwitchMain.h"

namespace {

// Gives each test a freshly started game with the hero already walked in, then steps frames until
// a condition holds or a step limit runs out. The tests reach into live scripts and nodes to set
// up a situation, and read the outcome from positions, speeds, the current camera and the hero's
// control flag. Set-up uses fatal assertions, so a failed load stops a test before it touches a
// null hero.
class KitBayouSausageBelts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.Start()) << kit.Error();
    ASSERT_TRUE(kit.NewGame()) << kit.Error();
    // by hand: the sausage works alone; the way in is played in KitBayouMainLine.
    ASSERT_TRUE(kit.LoadLevel("bayou", "sausageworks")) << kit.Error();
    ASSERT_TRUE(kit.StepUntilHeroWalkedIn()) << kit.Error();
    hero = dynamic_cast<Taddo*>(kit.FindCritter("taddo"));
    ASSERT_NE(hero, nullptr);
  }

  // Asks the level script by message, which writes its answer through the pointer; a script that
  // leaves it alone reads as not found.
  bool SausageFound() {
    bool found = false;
    kit.Levels()->currentLevel->levelScript->HandleMessage(nullptr, BayouLevelMain::kAskSausageFound, &found);
    return found;
  }

  // Lower-cased so the comparisons don't depend on how the data spells a camera's name.
  std::string Camera() const { return ToLower(kit.CurrentCamera()->GetName()); }

  GameKit kit;
  Taddo* hero = nullptr;
};

TEST_F(KitBayouSausageBelts, TheHeroAndACritterStandingOnABeltAreCarriedAlongIt) {
  struct Case {
    const char* rider;
    const char* belt;
  };
  for (const Case& c : {Case{"taddo", "conveyora"}, Case{"mouse02", "conveyorf"}}) {
    SCOPED_TRACE(c.rider);
    Critter* belt = kit.FindCritter(c.belt);
    ASSERT_NE(dynamic_cast<SausageConveyorBelt*>(belt), nullptr);
    Critter* rider = kit.FindCritter(c.rider);
    ASSERT_NE(rider, nullptr);
    // The zone's belts run along +x; the rider starts behind the middle.
    rider->SetWorldPosition(belt->GetWorldPosition() + Vector3(-0.5f, 0.05f, 0.0f));
    // Leftover speed would add to the distance the belt is measured by.
    rider->velocity = Vector3();
    ASSERT_TRUE(kit.Step(5));
    const Vector3 from = rider->GetWorldPosition();
    const double start = kit.Seconds();
    // The wait ends on the first step at or past 0.6 s, so the expected distance uses the time
    // really elapsed: 0.75 * 0.6 is about 0.45 units.
    ASSERT_TRUE(kit.StepUntil([&] { return kit.Seconds() - start >= 0.6; }, 600));
    const float seconds = static_cast<float>(kit.Seconds() - start);
    const Vector3 moved = rider->GetWorldPosition() - from;
    EXPECT_NEAR(moved.x, 0.75f * seconds, 0.1f) << "carried at the belt's speed";
    EXPECT_NEAR(moved.z, 0.0f, 0.05f);
    // The rider was set down 0.5 behind the belt's middle, so from.x + 0.5 recovers that middle;
    // the tolerance covers the drift of the five settling steps.
    EXPECT_NEAR(belt->GetWorldPosition().x, from.x + 0.5f, 0.1f) << "the belt itself stays put";
  }
}

TEST_F(KitBayouSausageBelts, APulledSwitchReversesItsBeltWhileTheHeroWatches) {
  auto* lever = ScriptOf<SwitchMain>(kit, "switchconveyora");
  auto* belt = ScriptOf<SausageConveyorMain>(kit, "conveyora");
  ASSERT_NE(lever, nullptr);
  ASSERT_NE(belt, nullptr);
  ASSERT_TRUE(lever->IsActivatable());
  lever->Activate();
  // This wait has to come before the one for idle below, which would otherwise pass at once,
  // before the belt had begun to turn.
  ASSERT_TRUE(kit.StepUntil([&] { return !IsSausageWorksIdle(); }, 120)) << "the switch never used its belt";
  EXPECT_EQ(Camera(), "camera_conveyora");
  EXPECT_FALSE(hero->controlEnabled);
  // The target flips sign first and the current speed follows it down through 0, hence two waits
  // in this order.
  ASSERT_TRUE(kit.StepUntil([&] { return belt->targetSpeed < 0.0f; }, 120));
  ASSERT_TRUE(kit.StepUntil([&] { return belt->currentSpeed < 0.0f; }, 120)) << "through 0";
  EXPECT_FALSE(hero->controlEnabled) << "still ramping";
  ASSERT_TRUE(kit.StepUntil([&] { return IsSausageWorksIdle(); }, 120));
  EXPECT_EQ(belt->currentSpeed, -1.0f);
  EXPECT_TRUE(hero->controlEnabled);
  EXPECT_EQ(Camera(), "taddocam");
  // The node's speed is the script's factor times 0.75 units a second, so -1 gives -0.75.
  EXPECT_FLOAT_EQ(dynamic_cast<SausageConveyorBelt*>(belt->GetNode())->beltSpeed, -0.75f);
}

TEST_F(KitBayouSausageBelts, TheMakersSausageFallsOntoTheCatcherAndSolvesTheWorks) {
  auto* maker = ScriptOf<SausageMakerMain>(kit, "sausagemaker");
  ASSERT_NE(maker, nullptr);
  // Forcing the state skips the grinding that normally fills the maker. No step runs before the
  // camera check, so the state change itself must switch the camera.
  maker->SetState(SausageMakerMain::kStateSquirt);
  EXPECT_EQ(Camera(), "camera_sausagemaker");
  ASSERT_TRUE(kit.StepUntil([&] { return ScriptOf<SausageMain>(kit, "sausage") != nullptr; }, 200));
  ASSERT_TRUE(kit.StepUntil([&] { return SausageFound(); }, 200)) << "the sausage missed the catcher";
  // Looked up afresh, since the wait above only tested that a sausage existed; it must outlast its
  // own catch.
  auto* sausage = ScriptOf<SausageMain>(kit, "sausage");
  ASSERT_NE(sausage, nullptr);
  EXPECT_TRUE(sausage->caught);
  EXPECT_EQ(Camera(), "camera_sausagecatcher");
  ASSERT_TRUE(kit.Step(5));
  for (const char* critter : {"beaver01", "mouse01", "raccoon02"}) {
    EXPECT_EQ(kit.FindCritter(critter), nullptr) << critter << " is still there";
  }
  // Control returns only after he has been placed at the finish, so his position can be compared
  // straight away.
  ASSERT_TRUE(kit.StepUntil([&] { return hero->controlEnabled; }, 400));
  const Locator* finish = kit.FindLocator("locator_taddoFinished");
  ASSERT_NE(finish, nullptr);
  EXPECT_NEAR(hero->GetWorldPosition().x, finish->location.x, 0.1f);
  EXPECT_NEAR(hero->GetWorldPosition().z, finish->location.z, 0.1f);
  EXPECT_EQ(Camera(), "taddocam");
}

}  // namespace
