#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrawdaddyTestSupport.h"
#include "levels/bayou/bogwallow/Crawdaddy.h"
#include "levels/bayou/bogwallow/CrawdaddyMain.h"

namespace {

using crawdaddy_test::CountingCrawdaddyMain;
using crawdaddy_test::CrawdaddyFixture;

constexpr float kCrawdaddyDepth = -3.0f;

class CrawdaddyTest : public CrawdaddyFixture {
 protected:
  // One frame of the crawdaddy (and the sub's node).
  void Step() { Frame({crawdaddy, sub}); }

  CountingCrawdaddyMain* crawdaddy = nullptr;
};

// The chase starts only while the hero has control, is alive and can be hurt, and the
// sub is seen, below the surface, and within the crawdaddy's reach.
TEST_F(CrawdaddyTest, ChaseStartsOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* name;
    bool control;
    int32_t health;
    bool frozen;  // the hero's own damage test fails
    bool wall;    // a wall between the sub and the crawdaddy, within the sight sweep
    Vector3 subAt;
    int32_t expected;
  };
  const Case cases[] = {
      {"all", true, 3, false, false, {0.0f, kCrawdaddyDepth, 3.0f}, CrawdaddyMain::kStateChase},
      {"no control", false, 3, false, false, {0.0f, kCrawdaddyDepth, 3.0f}, CrawdaddyMain::kStatePatrol},
      {"dead", true, 0, false, false, {0.0f, kCrawdaddyDepth, 3.0f}, CrawdaddyMain::kStatePatrol},
      {"frozen", true, 3, true, false, {0.0f, kCrawdaddyDepth, 3.0f}, CrawdaddyMain::kStatePatrol},
      {"behind a wall", true, 3, false, true, {0.0f, kCrawdaddyDepth, 3.0f}, CrawdaddyMain::kStatePatrol},
      {"beyond the leash", true, 3, false, false, {0.0f, kCrawdaddyDepth, 30.0f}, CrawdaddyMain::kStatePatrol},
      {"at the surface", true, 3, false, false, {0.0f, 0.0f, 3.0f}, CrawdaddyMain::kStatePatrol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.wall) WallAcross(2.0f);
    crawdaddy = MakeCrawdaddy({0.0f, kCrawdaddyDepth, 0.0f}, Claws());
    sub->GetNode()->SetPosition(c.subAt);
    hero->controlEnabled = c.control;
    hero->health = c.health;
    hero->frozen = c.frozen;
    Step();
    EXPECT_EQ(crawdaddy->state, c.expected);
  }
}

// A chase goes on with the sub exactly at -CRAWDADDY_DEPTH_MIN and ends at once when it
// rises above it or hides behind a wall within the sweep.
TEST_F(CrawdaddyTest, ChaseHoldsAtTheDepthLimitAndEndsAboveItOrBehindAWall) {
  const float limit = -GetGlobals().crawdaddyDepthMin;
  struct Case {
    const char* name;
    float subY;
    bool wall;
    int32_t expected;
  };
  const Case cases[] = {
      {"deep", kCrawdaddyDepth, false, CrawdaddyMain::kStateChase},
      {"exactly at the limit", limit, false, CrawdaddyMain::kStateChase},
      {"just above", limit + 0.01f, false, CrawdaddyMain::kStatePatrol},
      {"deep behind a wall", kCrawdaddyDepth, true, CrawdaddyMain::kStatePatrol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.wall) WallAcross(3.5f);
    crawdaddy = MakeCrawdaddy({0.0f, kCrawdaddyDepth, 0.0f}, Claws());
    // Out of attack reach, and close enough in height for the chase's climb limit.
    sub->GetNode()->SetPosition({0.0f, c.subY, 5.0f});
    crawdaddy->SetState(CrawdaddyMain::kStateChase);
    Step();
    EXPECT_EQ(crawdaddy->state, c.expected);
  }
}

// The sub close in front starts the attack; a claw on the sub hits it every frame while
// "subclank" sounds at most every quarter second.
TEST_F(CrawdaddyTest, ClawHitsEveryFrameAndClanksAtMostEveryQuarterSecond) {
  crawdaddy = MakeCrawdaddy({0.0f, kCrawdaddyDepth, 0.0f}, Claws());
  sub->GetNode()->SetPosition(Vector3(0.0f, kCrawdaddyDepth, 0.0f) + Claws()[0].second);
  crawdaddy->SetState(CrawdaddyMain::kStateChase);
  Step();
  ASSERT_EQ(crawdaddy->state, CrawdaddyMain::kStateAttack);
  // Held on the claw so that only the rate of the sound is in question.
  crawdaddy->cruiseSpeed = 0.0f;
  const int frames = 30;
  for (int i = 0; i < frames; ++i) {
    sub->GetNode()->SetPosition(crawdaddy->GetNode()->GetWorldPosition() + Claws()[0].second);
    Step();
  }
  ASSERT_EQ(crawdaddy->state, CrawdaddyMain::kStateAttack);
  // The frame that started the attack clawed too.
  EXPECT_EQ(Hits("claw"), frames + 1);
  ASSERT_EQ(crawdaddy->clanks.size(), 4u);  // frames 1, 9, 17 and 25 of 31
  for (size_t i = 1; i < crawdaddy->clanks.size(); ++i) {
    EXPECT_GE(crawdaddy->clanks[i] - crawdaddy->clanks[i - 1], CrawdaddyMain::kClankSeconds - 1e-4f);
  }
}

// Only a claw bone the model has can touch the sub, and a surfacing sub ends the attack
// with no hit.
TEST_F(CrawdaddyTest, ClawsNeedTheirBonesAndTheSubUnderWater) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, Vector3>> bones;
    float subY;
    int32_t hits;
    int32_t state;
  };
  const Vector3 onSub(0.0f, CrawdaddyMain::kSubAimDrop, 0.6f);
  const Case cases[] = {
      {"right claw", {{"clawr", onSub}}, kCrawdaddyDepth, 1, CrawdaddyMain::kStateAttack},
      {"left claw", {{"clawl", onSub}}, kCrawdaddyDepth, 1, CrawdaddyMain::kStateAttack},
      {"no claws", {}, kCrawdaddyDepth, 0, CrawdaddyMain::kStateAttack},
      {"claw out of reach", {{"clawr", Vector3(0.0f, 0.0f, 1.5f)}}, kCrawdaddyDepth, 0, CrawdaddyMain::kStateAttack},
      {"sub surfaced", {{"clawr", onSub}}, 0.0f, 0, CrawdaddyMain::kStatePatrol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    crawdaddy = MakeCrawdaddy({0.0f, kCrawdaddyDepth, 0.0f}, c.bones);
    Vector3 subAt = Vector3(0.0f, kCrawdaddyDepth, 0.0f) + onSub;
    crawdaddy->SetState(CrawdaddyMain::kStateChase);
    crawdaddy->SetState(CrawdaddyMain::kStateAttack);
    if (c.subY == 0.0f) subAt.y = 0.0f;
    sub->GetNode()->SetPosition(subAt);
    Step();
    EXPECT_EQ(Hits("claw"), c.hits);
    EXPECT_EQ(crawdaddy->state, c.state);
  }
}

// Without the sub the crawdaddy's frame does nothing; the caught crawdaddy is hidden and
// stays where the trap put it.
TEST_F(CrawdaddyTest, FrameIsSkippedWithoutTheSubAndWhenCaught) {
  crawdaddy = MakeCrawdaddy({0.0f, kCrawdaddyDepth, 0.0f}, Claws());
  sub->GetNode()->SetPosition({0.0f, kCrawdaddyDepth, 3.0f});
  manager.UnregisterCritter("shrimpsub", dynamic_cast<Critter*>(sub->GetNode()));
  crawdaddy->SetState(CrawdaddyMain::kStateChase);
  crawdaddy->clankCooldown = 0.2f;
  const Vector3 before = crawdaddy->GetNode()->GetWorldPosition();
  Step();
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateChase);
  EXPECT_FLOAT_EQ(crawdaddy->clankCooldown, 0.2f);
  EXPECT_EQ(crawdaddy->GetNode()->GetWorldPosition(), before);

  manager.RegisterCritter("shrimpsub", dynamic_cast<Critter*>(sub->GetNode()));
  crawdaddy->HandleMessage(nullptr, CrawdaddyMain::kMessageCaught, 0);
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateCaught);
  EXPECT_NE(crawdaddy->GetNode()->GetFlags() & TorvaSceneNode::kFlagHidden, 0u);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(crawdaddy->GetNode()->GetWorldPosition(), before);
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStateCaught);
}

// At a zone start it swims from where it stands; once the level counts it found it is
// gone from the zone.
TEST_F(CrawdaddyTest, ZoneStartRemovesACaughtCrawdaddy) {
  crawdaddy = MakeCrawdaddy({1.0f, kCrawdaddyDepth, 2.0f}, Claws());
  EXPECT_EQ(crawdaddy->state, CrawdaddyMain::kStatePatrol);
  EXPECT_GT(crawdaddy->GetUpdateCount(), 0);
  EXPECT_EQ(crawdaddy->home, Vector3(1.0f, kCrawdaddyDepth, 2.0f));
  EXPECT_FLOAT_EQ(crawdaddy->leashRadius, 20.0f);
  EXPECT_FLOAT_EQ(crawdaddy->patrolRadius, 4.0f);
  EXPECT_FALSE(crawdaddy->ledgeCheck);
  EXPECT_TRUE(crawdaddy->GetNode()->IsAlive());

  level->HandleMessage(nullptr, BayouLevelMain::kCrawdadFound, 0);
  crawdaddy->HandleMessage(nullptr, CrawdaddyMain::kMessageZoneStart, 0);
  EXPECT_FALSE(crawdaddy->GetNode() != nullptr && crawdaddy->GetNode()->IsAlive());
}

// Running into the hero's vehicle bumps it; the sub's own contact always counts.
TEST_F(CrawdaddyTest, ContactWithTheHerosVehicleBumpsIt) {
  crawdaddy = MakeCrawdaddy({0.0f, kCrawdaddyDepth, 0.0f}, Claws());
  auto* stranger = Make<switch_test::RecordingTarget>("stranger");
  crawdaddy->OnCollision(0, sub->GetNode(), nullptr);
  EXPECT_EQ(Hits("bump"), 0);
  hero->SetVehicleName("shrimpsub");
  crawdaddy->OnCollision(0, sub->GetNode(), nullptr);
  crawdaddy->OnCollidedBy(0, sub->GetNode(), nullptr);
  crawdaddy->OnCollidedBy(0, stranger->GetNode(), nullptr);
  EXPECT_EQ(Hits("bump"), 2);
  EXPECT_TRUE(stranger->log.empty());

  auto* node = dynamic_cast<Crawdaddy*>(crawdaddy->GetNode());
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->AcceptsContact(sub->GetNode(), Vector3(0.0f, 0.0f, 1.0f)));
}

}  // namespace
