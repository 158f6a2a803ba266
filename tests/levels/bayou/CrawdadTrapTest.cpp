#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "CrawdaddyTestSupport.h"
#include "levels/bayou/bogwallow/CrawdadTrapMain.h"

namespace {

using crawdaddy_test::CountingCrawdaddyMain;
using crawdaddy_test::CrawdaddyFixture;

constexpr float kTrapDepth = -3.0f;
// The door bone's offset in the trap's frame; the trap is turned a quarter about +y.
const Vector3 kTrapDoorBone(0.0f, 0.5f, 1.0f);

class CrawdadTrapTest : public CrawdaddyFixture {
 protected:
  void SetUp() override {
    CrawdaddyFixture::SetUp();
    trap = MakeTrap(true);
  }

  CrawdadTrapMain* MakeTrap(bool withBone) {
    auto* node = new Critter();
    node->SetName("crawdadtrap");
    node->SetModel(withBone ? BoneModel({{"trapdoor_rotate", kTrapDoorBone}}) : BoneModel({}));
    node->SetPosition({4.0f, kTrapDepth, 4.0f});
    node->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> * 0.5f));
    Scene().AddNode(node, 0);
    manager.RegisterCritter("crawdadtrap", node);
    auto* script = new CrawdadTrapMain(node);
    node->AttachScript(script);
    return script;
  }

  Vector3 TrapPoint() const {
    TorvaSceneNode* node = trap->GetNode();
    return node->GetWorldPosition() + node->GetWorldRotation().Rotate(kTrapDoorBone);
  }

  void Step() {
    std::vector<TorvaScript*> scripts = {trap, sub};
    if (crawdaddy != nullptr) scripts.push_back(crawdaddy);
    Frame(scripts);
  }

  void Ram(const std::string& mover, uint32_t flags) {
    CollisionHit hit;
    hit.flags = flags;
    trap->OnCollidedBy(0, manager.FindCritter(mover), &hit);
  }

  CrawdadTrapMain* trap = nullptr;
  CountingCrawdaddyMain* crawdaddy = nullptr;
};

// Only the sub striking the lowered trap's door triangles opens the door.
TEST_F(CrawdadTrapTest, OnlyTheSubRammingTheLoweredTrapOpensTheDoor) {
  crawdaddy = MakeCrawdaddy({0.0f, kTrapDepth, 0.0f}, Claws());
  struct Case {
    const char* name;
    int32_t state;
    const char* mover;
    uint32_t flags;
    int32_t expected;
  };
  const Case cases[] = {
      {"lowered, sub, door", BasicDoorMain::kStateOpen, "shrimpsub", 1, CrawdadTrapMain::kStateDoorOpening},
      {"still up", BasicDoorMain::kStateClosed, "shrimpsub", 1, BasicDoorMain::kStateClosed},
      {"lowering", BasicDoorMain::kStateOpening, "shrimpsub", 1, BasicDoorMain::kStateOpening},
      {"other triangle", BasicDoorMain::kStateOpen, "shrimpsub", 3, BasicDoorMain::kStateOpen},
      {"no triangle", BasicDoorMain::kStateOpen, "shrimpsub", 0, BasicDoorMain::kStateOpen},
      {"the crawdaddy", BasicDoorMain::kStateOpen, "crawdaddy", 1, BasicDoorMain::kStateOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trap->SetState(c.state);
    Ram(c.mover, c.flags);
    EXPECT_EQ(trap->state, c.expected);
  }
}

// The open door snaps shut only with the sub beyond 2.0 of the trap point and the
// crawdaddy within 1.8 of it; the catch is moved onto the point and the hero frozen.
TEST_F(CrawdadTrapTest, DoorSnapsOnlyWithTheSubAwayAndTheCrawdaddyInside) {
  struct Case {
    const char* name;
    float sub;
    float crawdaddy;
    bool snaps;
  };
  // Clear of the boundaries by more than the fast square root's error.
  const Case cases[] = {
      {"sub away, crawdaddy inside", 2.05f, 1.75f, true},
      {"sub too close", 1.95f, 1.75f, false},
      {"crawdaddy not inside", 2.05f, 1.85f, false},
      {"right on the point", 6.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    crawdaddy = MakeCrawdaddy({0.0f, kTrapDepth, 0.0f}, Claws());
    const Vector3 point = TrapPoint();
    trap->SetState(CrawdadTrapMain::kStateWatching);
    sub->GetNode()->SetPosition(point + Vector3(0.0f, 0.0f, c.sub));
    crawdaddy->GetNode()->SetPosition(point + Vector3(0.0f, c.crawdaddy, 0.0f));
    trap->Update();
    EXPECT_EQ(trap->state, c.snaps ? CrawdadTrapMain::kStateSnapping : CrawdadTrapMain::kStateWatching);
    EXPECT_EQ(crawdaddy->state, c.snaps ? CrawdaddyMain::kStateCaught : CrawdaddyMain::kStatePatrol);
    EXPECT_EQ(hero->controlEnabled, !c.snaps);
    if (c.snaps) {
      const Vector3 at = crawdaddy->GetNode()->GetWorldPosition();
      EXPECT_NEAR(at.x, point.x, 1e-5f);
      EXPECT_NEAR(at.y, point.y, 1e-5f);
      EXPECT_NEAR(at.z, point.z, 1e-5f);
      EXPECT_EQ(CurrentCamera(), "camera_crawdadcaptured");
      EXPECT_EQ(trap->GetUpdateCount(), 0);
    }
  }
}

// A trap without its door bone, or a zone without the crawdaddy or the sub, never snaps.
TEST_F(CrawdadTrapTest, MissingDoorBoneOrCritterKeepsTheTrapWatching) {
  crawdaddy = MakeCrawdaddy({0.0f, kTrapDepth, 0.0f}, Claws());
  const Vector3 point = TrapPoint();
  sub->GetNode()->SetPosition(point + Vector3(0.0f, 0.0f, 6.0f));
  crawdaddy->GetNode()->SetPosition(point);

  manager.UnregisterCritter("shrimpsub", dynamic_cast<Critter*>(sub->GetNode()));
  trap->SetState(CrawdadTrapMain::kStateWatching);
  trap->Update();
  EXPECT_EQ(trap->state, CrawdadTrapMain::kStateWatching);
  manager.RegisterCritter("shrimpsub", dynamic_cast<Critter*>(sub->GetNode()));

  trap->GetNode()->Destroy();
  trap = MakeTrap(false);
  trap->SetState(CrawdadTrapMain::kStateWatching);
  trap->Update();
  EXPECT_EQ(trap->state, CrawdadTrapMain::kStateWatching);
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStatePatrol);
}

// The whole life of the trap: lowered by its switch, rammed open, the catch, the shake,
// and two seconds later the level counts the crawdaddy found and the hero goes to Jimmy.
TEST_F(CrawdadTrapTest, CatchCountsTheCrawdaddyAndSendsTheHeroToJimmy) {
  crawdaddy = MakeCrawdaddy({0.0f, kTrapDepth, 0.0f}, Claws());
  hero->SetVehicleName("shrimpsub");
  auto* child = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
  trap->GetNode()->AddChild(child);
  trap->SetState(BasicDoorMain::kStateClosed);

  trap->Activate();
  EXPECT_EQ(trap->state, BasicDoorMain::kStateOpening);
  EXPECT_EQ(CurrentCamera(), "camera_crawdadtrap");
  EXPECT_FALSE(child->IsAlive());
  Run(switch_test::kClipSeconds + 0.1f, {trap});
  EXPECT_EQ(trap->state, BasicDoorMain::kStateOpen);
  EXPECT_EQ(CurrentCamera(), "taddocam");

  Ram("shrimpsub", 1);
  EXPECT_EQ(trap->state, CrawdadTrapMain::kStateDoorOpening);
  Run(switch_test::kClipSeconds + 0.1f, {trap});
  ASSERT_EQ(trap->state, CrawdadTrapMain::kStateWatching);

  const Vector3 point = TrapPoint();
  sub->GetNode()->SetPosition(point + Vector3(0.0f, 0.0f, 3.0f));
  crawdaddy->GetNode()->SetPosition(point + Vector3(1.0f, 0.0f, 0.0f));
  trap->Update();
  ASSERT_EQ(trap->state, CrawdadTrapMain::kStateSnapping);
  Run(switch_test::kClipSeconds + 0.1f, {trap});
  ASSERT_EQ(trap->state, CrawdadTrapMain::kStateShut);
  EXPECT_EQ(PlayingClip(trap->GetNode()), Clip("crawdadTrap_shake"));

  Run(CrawdadTrapMain::kCatchSeconds - 0.2f, {trap});
  EXPECT_FALSE(AskLevel(BayouLevelMain::kAskCrawdadFound));
  EXPECT_FALSE(levels->changeRequested);
  Run(0.4f, {trap});
  EXPECT_TRUE(AskLevel(BayouLevelMain::kAskCrawdadFound));
  EXPECT_TRUE(AskLevel(BayouLevelMain::kAskPendingDelivery));
  EXPECT_EQ(hero->fields.targetLocation, "loadInFrontOfJimmy");
  EXPECT_EQ(hero->fields.vehicle, "");
  EXPECT_TRUE(levels->changeRequested);
  EXPECT_EQ(levels->nextLevel, "game:\\levels\\bayou");
  EXPECT_EQ(levels->nextArea, "crawdadjimmys");
}

// A zone start leaves the children of a trap that is still up, and removes them again
// from a trap in any other state (as the lowering did).
TEST_F(CrawdadTrapTest, ZoneStartRemovesChildrenOfATrapNotUp) {
  for (const int32_t state : {static_cast<int32_t>(BasicDoorMain::kStateClosed),
                              static_cast<int32_t>(CrawdadTrapMain::kStateShut)}) {
    SCOPED_TRACE(state);
    trap->SetState(state);
    auto* child = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    trap->GetNode()->AddChild(child);
    trap->HandleMessage(nullptr, CrawdadTrapMain::kMessageZoneStart, 0);
    EXPECT_EQ(child->IsAlive(), state == BasicDoorMain::kStateClosed);
    if (child->IsAlive()) child->Destroy();
  }
}

}  // namespace
