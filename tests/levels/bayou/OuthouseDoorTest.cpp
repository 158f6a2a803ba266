#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EarthWoodWaterTestSupport.h"
#include "core/Globals.h"
#include "levels/bayou/earthwoodwater/BoatGates.h"

namespace {

using eww_test::EwwFixture;
using switch_test::RecordingTarget;

// The outhouse door, its switch and the switch's pad, and the region inside.
class OuthouseDoor : public EwwFixture {
 protected:
  void SetUp() override {
    EwwFixture::SetUp();
    saved_ = GetGlobals().earthwoodwaterOuthouseTime;
    GetGlobals().earthwoodwaterOuthouseTime = 8.0f;
    door = Make<DoorOuthouseMain>("doorOuthouse");
    pad = Make<RecordingTarget>("activator_switch_doorOuthouse");
    lever = Make<Switch_DoorOuthouseMain>("switch_doorOuthouse");
    lever->target = "doorOuthouse";
    lever->HandleMessage(nullptr, SwitchMain::kMessageZoneLoaded, 0);
    lever->HandleMessage(pad, SwitchMain::kMessageLink, 0);
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName("outhouseRegion");
    Scene().AddNode(node, 0);
    region = new OuthouseDoorRegionMain(node);
    node->AttachScript(region);
  }

  void TearDown() override {
    GetGlobals().earthwoodwaterOuthouseTime = saved_;
    EwwFixture::TearDown();
  }

  // The pull until the door stands open.
  void PullUntilOpen() {
    lever->Activate();
    ASSERT_TRUE(RunUntil([&] { return door->state == BasicDoorMain::kStateOpen; }, 3.0f, {lever, door}));
  }

  int TicksSince(size_t from) const {
    int count = 0;
    for (size_t i = from; i < timed.size(); ++i) {
      count += timed[i].receiver == lever && timed[i].id == Switch_DoorOuthouseMain::kTickTimer ? 1 : 0;
    }
    return count;
  }

  DoorOuthouseMain* door = nullptr;
  RecordingTarget* pad = nullptr;
  Switch_DoorOuthouseMain* lever = nullptr;
  OuthouseDoorRegionMain* region = nullptr;

 private:
  float saved_ = 0.0f;
};

// Unlocked: the tick comes 5 s before the return, which shuts the door with the hero
// held and hidden behind the outhouse camera for 3 s.
TEST_F(OuthouseDoor, ThePullOpensTheDoorForItsTimeThenItShutsWithTheHeroHeld) {
  timed.clear();
  const double pulled = clock.time;
  lever->Activate();
  EXPECT_FLOAT_EQ(lever->resetTime, 8.0f);
  ASSERT_TRUE(RunUntil([&] { return door->state == BasicDoorMain::kStateOpening; }, 3.0f, {lever, door}));
  EXPECT_EQ(CurrentCamera(), "camera_outhouse");
  ASSERT_TRUE(RunUntil([&] { return door->state == BasicDoorMain::kStateClosing; }, 12.0f, {lever, door}));
  double tick = -1.0;
  for (const auto& t : timed) {
    if (t.receiver == lever && t.id == Switch_DoorOuthouseMain::kTickTimer) tick = t.time - pulled;
  }
  EXPECT_NEAR(tick, 3.0, 1.5 * switch_test::kStep);
  EXPECT_EQ(CurrentCamera(), "camera_outhouse");
  EXPECT_TRUE(HeroHidden());
  EXPECT_TRUE(HeroHeld());
  Run(2.9f, {lever, door});
  EXPECT_TRUE(HeroHidden());
  Run(0.2f, {lever, door});
  EXPECT_FALSE(HeroHidden());
  EXPECT_FALSE(HeroHeld());
  EXPECT_EQ(CurrentCamera(), "taddocam");
  EXPECT_EQ(door->state, BasicDoorMain::kStateClosed);
  EXPECT_TRUE(pad->log.empty());
}

// The hero inside the open outhouse locks it: the pad goes, the tick is called off, and
// the switch's later return leaves the door open.
TEST_F(OuthouseDoor, TheHeroInsideLocksItOpenRemovesThePadAndStopsTheTick) {
  PullUntilOpen();
  timed.clear();
  region->OnEnter(hero);
  EXPECT_TRUE(door->locked);
  EXPECT_EQ(pad->log, std::vector<std::string>{"doorOuthouse 20"});
  EXPECT_TRUE(lever->singleUse);
  Run(10.0f, {lever, door});
  EXPECT_EQ(TicksSince(0), 0);
  EXPECT_EQ(door->state, BasicDoorMain::kStateOpen);
  EXPECT_FALSE(HeroHidden());
}

TEST_F(OuthouseDoor, OnlyTheHeroEnteringAnOpenDoorLocksIt) {
  auto* other = Make<RecordingTarget>("beaver");
  region->OnEnter(hero);  // shut
  EXPECT_FALSE(door->locked);
  PullUntilOpen();
  region->OnEnter(other->GetNode());
  region->OnEnter(nullptr);
  EXPECT_FALSE(door->locked);
  EXPECT_TRUE(pad->log.empty());
}

}  // namespace
