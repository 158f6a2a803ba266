// The sausage works' counters: what they read from the grinder and the maker, where
// they are drawn, and when they exist.

#include "SausageGrinderTestSupport.h"
#include "levels/bayou/sausageworks/SausageWorksHud.h"
#include "scene/RootNode.h"

namespace {

using grinder_test::GrinderFixture;
using grinder_test::RecordingMachine;
using Counts = SausageWorksHud::Counts;

// Builds on the grinder fixture and adds a count of live counters. Most tests call the static
// ReadCounts and so need no counter node in the scene.
class SausageWorksHudTest : public GrinderFixture {
 protected:
  // The counters under the scene root.
  int HudCount() {
    int count = 0;
    for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
      // A destroyed node may still be in the child list until deletes are flushed, so only live
      // ones count.
      count += dynamic_cast<SausageWorksHud*>(child) != nullptr && child->IsAlive() ? 1 : 0;
    }
    return count;
  }
};

TEST_F(SausageWorksHudTest, GrinderCounterShowsTheCrittersStillNeeded) {
  MakeGrinder();
  grinder->firstCritter = true;
  Counts counts = SausageWorksHud::ReadCounts();
  EXPECT_TRUE(counts.showGrinder);
  EXPECT_EQ(counts.grinder, 1);
  // One critter is still needed while firstCritter is set, and this delivery brings the count from
  // 1 to 0.
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageDelivered, Make<RecordingMachine>("beaver01")->GetNode());
  EXPECT_EQ(SausageWorksHud::ReadCounts().grinder, 0);
  // Never below zero.
  grinder->critterCount = 4;
  EXPECT_EQ(SausageWorksHud::ReadCounts().grinder, 0);
  GetGlobals().sausageCrittersPerGoo = 3;
  grinder->critterCount = 1;
  // With three critters per goo and one already in, 3 - 1 = 2 are still needed.
  EXPECT_EQ(SausageWorksHud::ReadCounts().grinder, 2);
}

TEST_F(SausageWorksHudTest, MakerCounterAppearsWithTheFirstCatchAndCountsDown) {
  MakeGrinder();
  RecordingMachine* maker = Make<RecordingMachine>("sausagemaker");
  struct Case {
    int32_t goo;
    bool shown;
    int32_t reads;
  };
  // Before the first catch, then 3, 2, 1, 3 again after a squirt, and never negative.
  const Case cases[] = {{-1, false, 0}, {0, true, 3}, {1, true, 2}, {2, true, 1}, {0, true, 3}, {7, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.goo);
    maker->count = c.goo;
    const Counts counts = SausageWorksHud::ReadCounts();
    EXPECT_EQ(counts.showMaker, c.shown);
    // A hidden counter's number has no meaning, so the 0 in the -1 row is only a filler and is not
    // compared.
    if (c.shown) {
      EXPECT_EQ(counts.maker, c.reads);
    }
    // The grinder's counter must stay visible whatever the maker's count is.
    EXPECT_TRUE(counts.showGrinder);
  }
}

TEST_F(SausageWorksHudTest, MissingMachinesArePassedOver) {
  Counts counts = SausageWorksHud::ReadCounts();
  EXPECT_FALSE(counts.showGrinder);
  EXPECT_FALSE(counts.showMaker);
  // The maker stands alone here, which shows that each counter depends on its own machine: one goo
  // leaves 3 - 1 = 2.
  Make<RecordingMachine>("sausagemaker")->count = 1;
  counts = SausageWorksHud::ReadCounts();
  EXPECT_FALSE(counts.showGrinder);
  EXPECT_TRUE(counts.showMaker);
  EXPECT_EQ(counts.maker, 2);
}

TEST_F(SausageWorksHudTest, IconsArePlacedEveryFrame) {
  SausageWorksHud hud;
  // This hud is never added to the scene, so the icon positions must come from LateUpdate itself
  // or from construction, not from a scene update.
  hud.LateUpdate();
  EXPECT_EQ(hud.grinderIcon.x, 50);
  EXPECT_EQ(hud.grinderIcon.y, 800);
  EXPECT_EQ(hud.makerIcon.x, 1630);
  EXPECT_EQ(hud.makerIcon.y, 800);
  EXPECT_EQ(hud.GetKind(), TorvaSceneNode::kKindInterface);
}

TEST_F(SausageWorksHudTest, ArrivalMakesTheCountersOnlyWhileTheSausageIsStillToBeMade) {
  MakeGrinder();
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageHeroArrived, 0);
  EXPECT_EQ(HudCount(), 1);
  // A second arrival on the same visit keeps the one.
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageHeroArrived, 0);
  EXPECT_EQ(HudCount(), 1);

  // The next visit, once the sausage is found.
  for (TorvaSceneNode* child : Scene().GetRoot()->GetChildren()) {
    if (dynamic_cast<SausageWorksHud*>(child) != nullptr) child->Destroy();
  }
  // The flush waits until the walk over the children is done, so it cannot change the list while
  // the loop is reading it.
  scene_delete_test::FlushSceneDeletes();
  ASSERT_EQ(HudCount(), 0);
  // The flag is the only difference from the first arrival, so it alone must keep the counters
  // from being made.
  SetFlags({BayouLevelMain::kSausageFound});
  grinder->HandleMessage(nullptr, SausageGrinderMain::kMessageHeroArrived, 0);
  EXPECT_EQ(HudCount(), 0);
}

}  // namespace
