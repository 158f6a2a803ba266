/*
 * Checks how one Collide() query joins the world tree, per-bone model trees and cylinder nodes
 * into a single nearest hit, and which scripts are told of a contact, in what order. A test places
 * nodes on the fixture's new engine, sweeps a ray or a sphere past them, then reads the
 * CollisionHit and the shared log that the contact scripts append to. The sweep's ends and radius
 * come from the arguments, not from the mover node, which only filters contacts and hears of them.
 * Sweeps span ten units in x or y, so a fraction of 0.35 means 3.5 units travelled along that
 * axis.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "CollideTestSupport.h"

namespace {

using collide_test::CollideFixture;
using collide_test::MakeFloor;
using collide_test::MakeWall;
using collide_test::TestCylinder;
using ::testing::ElementsAre;

using CollideQuery = CollideFixture;

TEST_F(CollideQuery, WorldTreeIsTracedUnlessLeftOut) {
  RefHandle<CollisionHit> hit;
  EXPECT_FALSE(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, 0)->IsHit());  // no tree: empty world
  SetWorld(MakeFloor(0.0f, 5.0f, 1));
  Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, 0);
  EXPECT_EQ(hit->flags, 1u);
  EXPECT_FLOAT_EQ(hit->fraction, 0.5f);
  EXPECT_EQ(hit->node, nullptr);
  Collide(hit, {0, 5, 0}, {0, -5, 0}, 1.0f, nullptr, 0);  // a sphere meets it one unit earlier
  EXPECT_NEAR(hit->fraction, 0.4f, 1e-5f);
  EXPECT_FALSE(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, kCollideNoWorld)->IsHit());
}

// Bit 0x4000 hides a triangle unless kCollideAllTriangles is given, while bit 0x2000 hides it only
// under kCollideSkipMarkedTriangles. The two are independent: asking for all triangles does not
// bring back a 0x2001 triangle that the other flag skips.
TEST_F(CollideQuery, FlagsChooseWhichMarkedTrianglesAreSkipped) {
  struct Case {
    uint32_t triangleFlags;
    uint32_t queryFlags;
    bool hit;
  };
  const Case cases[] = {
      {0x4001, 0, false},
      {0x4001, kCollideAllTriangles, true},
      {0x4001, kCollideSkipMarkedTriangles, false},
      {0x2001, 0, true},
      {0x2001, kCollideSkipMarkedTriangles, false},
      {0x2001, kCollideSkipMarkedTriangles | kCollideAllTriangles, false},
      {0x0001, kCollideSkipMarkedTriangles, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.triangleFlags << " " << c.queryFlags);
    SetWorld(MakeFloor(0.0f, 5.0f, c.triangleFlags));
    RefHandle<CollisionHit> hit;
    EXPECT_EQ(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, c.queryFlags)->IsHit(), c.hit);
    // Bone trees take the same mask.
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    const CollisionBsp tree = MakeFloor(0.0f, 5.0f, c.triangleFlags);
    auto* model = AddModel("model", {0, 0, 0}, &tree);
    EXPECT_EQ(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, c.queryFlags)->IsHit(), c.hit);
    // The model holds only a pointer to `tree`, which dies with this iteration, so the node has to
    // go first. Left in the scene, it could also answer the next case's world query.
    model->DeleteNow();
  }
}

TEST_F(CollideQuery, WithoutAMoverOnlyTheWorldAndBoneTreeModelsAreTested) {
  AddCylinder("pillar", {0, 0, 0}, 2.0f, 1.0f);
  TestCylinder* mover = AddCylinder("mover", {-5, 1, 0}, 1.0f, 0.5f);
  RefHandle<CollisionHit> hit;
  EXPECT_FALSE(Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, nullptr, 0)->IsHit());
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_EQ(hit->node->GetName(), "pillar");
  // The radii add up to 1.5, so the sphere touches the pillar with its centre at x = -1.5: 3.5 of
  // 10 units.
  EXPECT_NEAR(hit->fraction, 0.35f, 1e-5f);

  const CollisionBsp wall = MakeFloor(0.0f, 1.0f, 1);
  AddModel("slab", {0, 3, 0}, &wall);
  Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, 0);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_EQ(hit->node->GetName(), "slab");
}

TEST_F(CollideQuery, TheMoverDeadAndDisabledNodesAreNeverHit) {
  TestCylinder* mover = AddCylinder("mover", {-5, 1, 0}, 1.0f, 0.5f);
  TestCylinder* near = AddCylinder("near", {-2, 0, 0}, 2.0f, 1.0f);
  AddCylinder("far", {2, 0, 0}, 2.0f, 1.0f);
  Listen(near, "near");
  auto first = [&] {
    RefHandle<CollisionHit> hit;
    Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
    return hit->node != nullptr ? hit->node->GetName() : std::string("-");
  };
  EXPECT_EQ(first(), "near");
  // A mover standing in the way of its own path is not hit.
  mover->SetPosition({-2, 0, 0});
  // Parked behind the start of the path, "near" cannot be the answer, which leaves the mover
  // itself and "far" in the way.
  near->SetPosition({-8, 0, 0});
  EXPECT_EQ(first(), "far");
  near->SetPosition({-2, 0, 0});
  mover->SetPosition({-5, 1, 0});

  // Disabling takes effect in the very next query, with no frame in between, unlike the flags in
  // the hidden-node test.
  near->SetCollisionEnabled(false);
  EXPECT_EQ(first(), "far");
  near->SetCollisionEnabled(true);
  near->accepts = false;
  EXPECT_EQ(first(), "far");
  // The filter is given the whole motion of the query, end minus start: 5 - (-5) = 10.
  EXPECT_FLOAT_EQ(near->lastMotion.x, 10.0f);
  near->accepts = true;
  log.clear();
  near->Destroy();
  EXPECT_EQ(first(), "far");
  EXPECT_TRUE(log.empty());  // a dead node hears of nothing
}

TEST_F(CollideQuery, HiddenNodesLeaveTheListsAtTheNextFrame) {
  TestCylinder* mover = AddCylinder("mover", {-5, 1, 0}, 1.0f, 0.5f);
  TestCylinder* pillar = AddCylinder("pillar", {0, 0, 0}, 2.0f, 1.0f);
  RefHandle<CollisionHit> hit;
  EXPECT_TRUE(Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0)->IsHit());
  pillar->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  // The flag alone changes nothing within the frame: the node is still hit until NextFrame() has
  // run.
  EXPECT_TRUE(Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0)->IsHit());
  NextFrame();
  EXPECT_FALSE(Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0)->IsHit());
  pillar->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // The hidden flag was cleared just above, so the miss after the next frame can come only from
  // the missing collidable flag.
  pillar->SetFlags(CollidableNode::kFlagCollidable, false, false);
  NextFrame();
  EXPECT_FALSE(Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0)->IsHit());
  pillar->SetFlags(CollidableNode::kFlagCollidable, true, false);
  NextFrame();
  EXPECT_TRUE(Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0)->IsHit());
}

TEST_F(CollideQuery, AStoppingContactIsToldToTheNodeThenTheMover) {
  TestCylinder* mover = AddCylinder("mover", {-5, 1, 0}, 1.0f, 0.5f);
  collide_test::ContactScript* script = Listen(AddCylinder("pillar", {0, 0, 0}, 2.0f, 1.0f), "pillar");
  Listen(mover, "mover");
  RefHandle<CollisionHit> hit;
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  EXPECT_THAT(log, ElementsAre("pillar:collided-by 0 mover", "mover:collision 0 pillar"));
  EXPECT_NEAR(script->lastFraction, 0.35f, 1e-5f);
  // The field starts at -1, so 1 shows both that the mover's filter was asked and that the motion
  // counted as horizontal.
  EXPECT_EQ(mover->lastHorizontal, 1);
  log.clear();
  Collide(hit, {-5, 1, 0}, {5, 1.5f, 0}, 0.5f, mover, 0);  // any rise makes the kind 1
  EXPECT_THAT(log, ElementsAre("pillar:collided-by 1 mover", "mover:collision 1 pillar"));
  EXPECT_EQ(mover->lastHorizontal, 0);
  log.clear();
  // A script that kills the mover on contact stops the second call.
  script->hook = [&] { mover->Destroy(); };
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  EXPECT_THAT(log, ElementsAre("pillar:collided-by 0 mover"));
}

TEST_F(CollideQuery, ARefusedContactLeavesTheResultButBothScriptsHearOfIt) {
  SetWorld(MakeWall(4.0f, 1));
  TestCylinder* mover = AddCylinder("mover", {-5, 1, 0}, 1.0f, 0.5f);
  Listen(AddCylinder("ghost", {-2, 0, 0}, 2.0f, 1.0f), "ghost");
  Listen(AddCylinder("post", {2, 0, 0}, 2.0f, 1.0f), "post");
  Listen(mover, "mover");

  mover->stops = false;
  RefHandle<CollisionHit> hit;
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  // The world's wall stays the result; nothing is told of it.
  EXPECT_EQ(hit->flags, 1u);
  EXPECT_EQ(hit->node, nullptr);
  // The wall is at x = 4 and the radius is 0.5, so the centre stops at x = 3.5: 8.5 of 10 units.
  EXPECT_NEAR(hit->fraction, 0.85f, 1e-5f);
  // Each pass-through is heard mover first, in list order: the walk takes the last
  // child first.
  EXPECT_THAT(log, ElementsAre("mover:collision 0 post", "post:collided-by 0 mover",
                               "mover:collision 0 ghost", "ghost:collided-by 0 mover"));
  log.clear();
  mover->stops = true;
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  EXPECT_EQ(hit->node->GetName(), "ghost");
  // "post" is walked first and would stop the sphere at 0.55, but "ghost" stops it at 0.15. Only
  // the final, nearest contact is told, so "post" hears nothing; the node now comes before the
  // mover, the reverse of a pass-through.
  EXPECT_THAT(log, ElementsAre("ghost:collided-by 0 mover", "mover:collision 0 ghost"));
}

TEST_F(CollideQuery, AScriptMayQueryAgainFromAContact) {
  TestCylinder* mover = AddCylinder("mover", {-5, 1, 0}, 1.0f, 0.5f);
  TestCylinder* nodeA = AddCylinder("a", {-2, 0, 0}, 2.0f, 1.0f);
  Listen(nodeA, "a");
  // The walk takes the last child first, so "b" is met first.
  collide_test::ContactScript* b = Listen(AddCylinder("b", {2, 0, 0}, 2.0f, 1.0f), "b");
  mover->stops = false;
  int calls = 0;
  b->hook = [&] {
    // The nested query meets "b" again and runs this hook once more; without the counter the
    // recursion would not end.
    if (calls++ > 0) return;
    // A node spawned during the query does not disturb the lists being walked.
    AddCylinder("spawned", {0, 0, 0}, 2.0f, 1.0f);
    RefHandle<CollisionHit> inner;
    Collide(inner, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  };
  RefHandle<CollisionHit> hit;
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  // The mover refuses every node and there is no world tree, so both queries pass through to the
  // end.
  EXPECT_FALSE(hit->IsHit());
  // The nested query, then the outer one, go on to "a".
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:collided-by 0 mover"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "b:collided-by 0 mover"), 2);

  // The next query lists the spawned node.
  mover->stops = true;
  b->hook = nullptr;
  // "a" would be met first, at 0.15. With it gone, "spawned" at 0.35 is nearer than "b" at 0.55,
  // and it is found without a new frame.
  nodeA->Destroy();
  Collide(hit, {-5, 1, 0}, {5, 1, 0}, 0.5f, mover, 0);
  ASSERT_NE(hit->node, nullptr);
  EXPECT_EQ(hit->node->GetName(), "spawned");
}

}  // namespace
