#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "CollideTestSupport.h"

namespace {

using collide_test::BoneTreeNode;
using collide_test::CollideFixture;
using collide_test::MakeFloor;

using CollideModel = CollideFixture;

void ExpectNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(CollideModel, BoneTreeHitNamesTheNodeAndBoneWithTheWorldPlane) {
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 7);
  BoneTreeNode* model = AddModel("model", {10, 0, 0}, nullptr);
  model->trees = {nullptr, &floor};
  model->poses = {Matrix4(), Matrix4::FromTranslation({0, 2, 0})};
  const Quaternion turn = Quaternion::FromAxisAngle({0, 0, 1}, 1.5707964f);
  model->SetRotation(turn);

  // The bone's floor turned onto its side: a wall through this point facing this way.
  const Vector3 point = Vector3(10, 0, 0) + turn.Rotate({0, 2, 0.5f});
  const Vector3 normal = turn.Rotate({0, 1, 0});
  collide_test::ExpectBoneWallHit(point, normal, model);
}

TEST_F(CollideModel, ModelsOutsideTheQuerySphereAreNotSwept) {
  struct Case {
    const char* what;
    BoundingBox bounds;
    bool hit;
  };
  const Case cases[] = {
      {"no bounds", BoundingBox(), true},
      {"bounds round the tree", BoundingBox({-1, -0.1f, -1}, {1, 0.1f, 1}), true},
      {"bounds far off", BoundingBox({50, 50, 50}, {51, 51, 51}), false},
  };
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoneTreeNode* model = AddModel("model", {0, 0, 0}, &floor);
    model->SetBounds(c.bounds);
    RefHandle<CollisionHit> hit;
    EXPECT_EQ(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, 0)->IsHit(), c.hit);
    model->DeleteNow();
  }
}

TEST_F(CollideModel, SkippingModelsSparesMovingPlatformsInPlatformMode) {
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  BoneTreeNode* model = AddModel("model", {0, 0, 0}, &floor);
  RefHandle<CollisionHit> hit;
  EXPECT_FALSE(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, kCollideSkipModels)->IsHit());
  EXPECT_FALSE(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, kCollideSkipModels | kCollideMovingPlatforms)
                   ->IsHit());
  model->movingPlatform = true;
  EXPECT_FALSE(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, kCollideSkipModels)->IsHit());
  EXPECT_TRUE(Collide(hit, {0, 5, 0}, {0, -5, 0}, 0.0f, nullptr, kCollideSkipModels | kCollideMovingPlatforms)
                  ->IsHit());
}

// A segment straight down from (0.5, 5, 0.5) to (0.5, -5, 0.5) onto a bone floor.
TEST_F(CollideModel, MovingPlatformsAreSweptInTheirPreviousPlacement) {
  struct Case {
    const char* what;
    bool platform;
    uint32_t flags;
    Vector3 previousPosition;  // the node now stands at (0, 1, 0)
    bool keepsPreviousPoses;
    Matrix4 previousPose, pose;
    float fraction;
    bool moving;
    Vector3 displacement;
    float planeD;
  };
  const Matrix4 up = Matrix4::FromTranslation({0, 0.5f, 0});
  const Matrix4 still;
  const uint32_t both = kCollideMovingPlatforms | kCollidePreviousEnd;
  const Case cases[] = {
      {"node rose, both ends before", true, both, {0, 0, 0}, true, still, still, 0.5f, true, {0, 1, 0}, -1.0f},
      // The end point is taken in the current placement: 5 + 6 units in bone space.
      {"node rose, end now", true, kCollideMovingPlatforms, {0, 0, 0}, true, still, still, 5.0f / 11.0f, true,
       {0, 1, 0}, -1.0f},
      {"no platform mode", true, 0, {0, 0, 0}, true, still, still, 0.4f, false, {0, 0, 0}, -1.0f},
      {"not a platform", false, both, {0, 0, 0}, true, still, still, 0.4f, false, {0, 0, 0}, -1.0f},
      {"bone rose", true, both, {0, 1, 0}, true, still, up, 0.4f, true, {0, 0.5f, 0}, -1.5f},
      {"no previous poses", true, both, {0, 1, 0}, false, still, up, 0.35f, true, {0, 0, 0}, -1.5f},
  };
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoneTreeNode* model = AddModel("platform", {0, 1, 0}, &floor);
    model->movingPlatform = c.platform;
    model->previousPosition = c.previousPosition;
    model->poses = {c.pose};
    if (c.keepsPreviousPoses) model->previousPoses = {c.previousPose};
    RefHandle<CollisionHit> hit;
    Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, c.flags);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
    EXPECT_EQ(hit->moving, c.moving);
    if (c.moving) ExpectNear(hit->displacement, c.displacement);
    // The plane is always where the platform is now.
    ExpectNear(hit->plane.XYZ(), {0, 1, 0});
    EXPECT_NEAR(hit->plane.w, c.planeD, 1e-5f);
    model->DeleteNow();
  }
}

TEST_F(CollideModel, ATurningPlatformGivesItsTurnAndTheContactsPath) {
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  BoneTreeNode* model = AddModel("turntable", {0, 0, 0}, &floor);
  model->movingPlatform = true;
  const Quaternion turn = Quaternion::FromAxisAngle({0, 1, 0}, 0.5f);
  model->SetRotation(turn);
  RefHandle<CollisionHit> hit;
  Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, kCollideMovingPlatforms | kCollidePreviousEnd);
  ASSERT_TRUE(hit->IsHit());
  ASSERT_TRUE(hit->moving);
  const Vector3 contact(0.5f, 0, 0.5f);
  ExpectNear(hit->displacement, turn.Rotate(contact) - contact);
  EXPECT_NEAR(std::fabs(hit->rotation.Dot(turn)), 1.0f, 1e-5f);
}

TEST_F(CollideModel, AStillMoverFindsOnlyAPlatformMovingIntoIt) {
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  BoneTreeNode* lift = AddModel("lift", {0, 1, 0}, &floor);
  lift->previousPosition = {0, 0, 0};
  lift->movingPlatform = true;
  auto* hero = Add(new collide_test::TestCylinder(), "hero", {0, 0.8f, 0});
  Listen(lift, "lift");
  Listen(hero, "hero");
  RefHandle<CollisionHit> hit;
  // The lower sphere (centre 1.3) rose with the lift from 1.3 to 0.3 above its floor.
  CollideCapsule(hit, {0, 0.8f, 0}, 2.0f, 0.5f, {0, 0, 0}, hero, 0);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_EQ(hit->node, lift);
  EXPECT_NEAR(hit->fraction, 0.8f, 1e-5f);
  ExpectNear(hit->displacement, {0, 1, 0});
  // No rise in the query: the contact is of the level kind.
  EXPECT_EQ(log, (collide_test::Log{"lift:collided-by 0 hero", "hero:collision 0 lift"}));

  lift->movingPlatform = false;
  EXPECT_FALSE(CollideCapsule(hit, {0, 0.8f, 0}, 2.0f, 0.5f, {0, 0, 0}, hero, 0)->IsHit());
  // Without a mover a still capsule meets nothing.
  lift->movingPlatform = true;
  EXPECT_FALSE(CollideCapsule(hit, {0, 0.8f, 0}, 2.0f, 0.5f, {0, 0, 0}, nullptr, 0)->IsHit());
}

TEST_F(CollideModel, VerticalCapsuleMeetsAPlatformWhereItWas) {
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  BoneTreeNode* lift = AddModel("lift", {0, 1, 0}, &floor);
  lift->previousPosition = {0, 0, 0};
  lift->movingPlatform = true;
  auto* hero = Add(new collide_test::TestCylinder(), "hero", {5, 0, 5});
  RefHandle<CollisionHit> hit;
  // Both ends in the lift's previous placement: as if it still stood at 0.
  CollideCapsuleVertical(hit, {0, 3, 0}, 2.0f, -4.0f, 0.5f, hero, 0);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_NEAR(hit->fraction, 0.75f, 1e-5f);
  ExpectNear(hit->displacement, {0, 1, 0});
}

// Queries keep a platform's matrices between them; whatever changes between two queries
// of one frame must be met as it is now. A segment straight down through (0.5, ., 0.5);
// the platform stands at (0, 1, 0), where it stood last frame.
TEST_F(CollideModel, APlatformChangedBetweenQueriesIsMetAsItIsNow) {
  struct Case {
    const char* what;
    std::function<void(BoneTreeNode&)> change;
    float fraction;
    Vector3 displacement;
    float planeD;
  };
  const Matrix4 up = Matrix4::FromTranslation({0, 0.5f, 0});
  const Quaternion turn = Quaternion::FromAxisAngle({0, 1, 0}, 0.5f);
  const Vector3 contact(0.5f, 0, 0.5f);
  const Case cases[] = {
      {"nothing", [](BoneTreeNode&) {}, 0.4f, {0, 0, 0}, -1.0f},
      {"node moved", [](BoneTreeNode& n) { n.SetPosition({0, 2, 0}); }, 0.4f, {0, 1, 0}, -2.0f},
      {"node turned", [&](BoneTreeNode& n) { n.SetRotation(turn); }, 0.4f, turn.Rotate(contact) - contact, -1.0f},
      {"last frame's place moved", [](BoneTreeNode& n) { n.previousPosition = {0, 0, 0}; }, 0.5f, {0, 1, 0},
       -1.0f},
      {"bone posed", [&](BoneTreeNode& n) { n.poses = {up}; }, 0.4f, {0, 0.5f, 0}, -1.5f},
      {"last frame's pose", [&](BoneTreeNode& n) { n.previousPoses = {up}; }, 0.35f, {0, -0.5f, 0}, -1.0f},
  };
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoneTreeNode* model = AddModel("platform", {0, 1, 0}, &floor);
    model->movingPlatform = true;
    model->previousPoses = {Matrix4()};
    const uint32_t flags = kCollideMovingPlatforms | kCollidePreviousEnd;
    RefHandle<CollisionHit> hit;
    ASSERT_TRUE(Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, flags)->IsHit());
    EXPECT_NEAR(hit->fraction, 0.4f, 1e-5f);
    c.change(*model);
    Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, flags);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
    ExpectNear(hit->displacement, c.displacement);
    EXPECT_NEAR(hit->plane.w, c.planeD, 1e-5f);
    // And a plain sweep of the same node, which keeps no previous placement, sees it now too.
    Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, 0);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_FALSE(hit->moving);
    EXPECT_NEAR(hit->plane.w, c.planeD, 1e-5f);
    model->DeleteNow();
  }
}

// Inside a batch the queries take a platform as they last read it, until something that
// may move it runs: a script told of a contact, or code in a pause. The change must then
// be met as it is now. The same segment and platform as above; a far cylinder moves so
// that the platform's script hears of the contact.
TEST_F(CollideModel, APlatformChangedInsideABatchIsMetAsItIsNow) {
  struct Case {
    const char* what;
    std::function<void(BoneTreeNode&)> change;
    float fraction;
    Vector3 displacement;
    float planeD;
  };
  const Matrix4 up = Matrix4::FromTranslation({0, 0.5f, 0});
  const Case cases[] = {
      {"node moved", [](BoneTreeNode& n) { n.SetPosition({0, 2, 0}); }, 0.4f, {0, 1, 0}, -2.0f},
      {"last frame's place moved", [](BoneTreeNode& n) { n.previousPosition = {0, 0, 0}; }, 0.5f, {0, 1, 0},
       -1.0f},
      {"bone posed", [&](BoneTreeNode& n) { n.poses = {up}; }, 0.4f, {0, 0.5f, 0}, -1.5f},
      {"last frame's pose", [&](BoneTreeNode& n) { n.previousPoses = {up}; }, 0.35f, {0, -0.5f, 0}, -1.0f},
  };
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  TorvaSceneNode* mover = AddCylinder("mover", {20, 0, 0}, 1.0f, 0.5f);
  const uint32_t flags = kCollideMovingPlatforms | kCollidePreviousEnd;
  for (const bool byScript : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (byScript ? " by a script" : " in a pause"));
      BoneTreeNode* model = AddModel("platform", {0, 1, 0}, &floor);
      model->movingPlatform = true;
      model->previousPoses = {Matrix4()};
      collide_test::ContactScript* script = Listen(model, "platform");
      const CollisionQueryBatch batch;
      RefHandle<CollisionHit> hit;
      ASSERT_TRUE(Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, flags)->IsHit());
      EXPECT_NEAR(hit->fraction, 0.4f, 1e-5f);
      if (byScript) {
        script->hook = [&] {
          c.change(*model);
          script->hook = nullptr;
        };
        Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, mover, flags);
        EXPECT_TRUE(script->hook == nullptr);
      } else {
        const CollisionQueryBatch::Pause pause;
        c.change(*model);
      }
      Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, flags);
      ASSERT_TRUE(hit->IsHit());
      EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
      ExpectNear(hit->displacement, c.displacement);
      EXPECT_NEAR(hit->plane.w, c.planeD, 1e-5f);
      model->Destroy();
    }
  }
}

// A still capsule inside a batch asks the platforms once for both of its spheres; what it
// finds, and who hears of it, must be what the two sweeps find outside a batch.
TEST_F(CollideModel, AStillCapsuleInsideABatchFindsWhatItFindsOutside) {
  struct Case {
    const char* what;
    Vector3 previousPosition;  // from where the lift stands now, 1 up
    bool platform;
    bool hit;
    float fraction;
  };
  const Case cases[] = {
      {"rose into the lower sphere", {0, 0, 0}, true, true, 0.8f},
      {"sank away from it", {0, 2, 0}, true, false, 1.0f},
      {"stood still", {0, 1, 0}, true, false, 1.0f},
      {"rose, not a platform", {0, 0, 0}, false, false, 1.0f},
  };
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  // Each run stands apart from the others, which stay until the scene goes.
  float x = 0.0f;
  for (const Case& c : cases) {
    for (const bool batched : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (batched ? " in a batch" : ""));
      x += 10.0f;
      BoneTreeNode* lift = AddModel("lift", {x, 1, 0}, &floor);
      lift->previousPosition = c.previousPosition + Vector3(x, 0, 0);
      lift->movingPlatform = c.platform;
      auto* hero = Add(new collide_test::TestCylinder(), "hero", {x, 0.8f, 0});
      Listen(lift, "lift");
      log.clear();
      std::optional<CollisionQueryBatch> batch;
      if (batched) batch.emplace();
      RefHandle<CollisionHit> hit;
      CollideCapsule(hit, {x, 0.8f, 0}, 2.0f, 0.5f, {0, 0, 0}, hero, 0);
      EXPECT_EQ(hit->IsHit(), c.hit);
      EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
      EXPECT_EQ(hit->node, c.hit ? lift : nullptr);
      EXPECT_EQ(log, c.hit ? collide_test::Log{"lift:collided-by 0 hero"} : collide_test::Log{});
    }
  }
}

// The queries skip a bone tree whose every plane the sweep stays in front of; what they
// find must be what the tree itself finds for the sweep in its own space. Random sweeps
// near a sliding, turning floor far from the origin, most of them within a few of its
// radius of the floor's plane, in each platform mode and without one. In a batch all but
// the first sweep go by the planes the first one's reading left; there some sweeps of a
// platform take it as a plain model, so both of its placements' planes are asked for.
TEST_F(CollideModel, SweepsNearAFloorsPlaneFindWhatItsTreeFinds) {
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  ASSERT_EQ(floor.GetNodePlanes().size(), 1u);
  BoneTreeNode* deck = AddModel("deck", {40, 3, -25}, &floor);
  const Quaternion now = Quaternion::FromAxisAngle({0.3f, 1, 0.1f}, 0.7f);
  deck->SetRotation(now);
  deck->previousRotation = Quaternion::FromAxisAngle({0.3f, 1, 0.1f}, 0.68f);
  deck->previousPosition = {39.97f, 3.01f, -25.02f};
  deck->poses = {Matrix4::FromTranslation({0, 0.25f, 0})};
  deck->previousPoses = {Matrix4::FromTranslation({0, 0.2f, 0})};

  // The bone's placements as the queries work them out.
  const auto placement = [](const Quaternion& rotation, const Vector3& position, const Matrix4& pose) {
    Matrix4 node = Matrix4::FromQuaternion(rotation);
    node.m[3][0] = position.x;
    node.m[3][1] = position.y;
    node.m[3][2] = position.z;
    Matrix4 bone;
    Matrix4::Multiply(pose, node, bone);
    return bone;
  };
  const Matrix4 mc = placement(now, deck->TorvaSceneNode::GetWorldPosition(), deck->poses[0]);
  const Matrix4 mp = placement(deck->previousRotation, deck->previousPosition, deck->previousPoses[0]);
  Matrix4 mcInverse = mc;
  mcInverse.InvertRigid();
  Matrix4 mpInverse = mp;
  mpInverse.InvertRigid();

  struct Mode {
    const char* what;
    bool platform;
    uint32_t flags;
  };
  const Mode modes[] = {
      {"plain model", false, 0},
      {"platform, end now", true, kCollideMovingPlatforms},
      {"platform, both ends before", true, kCollideMovingPlatforms | kCollidePreviousEnd},
      {"platform swept as a plain model", true, 0},
  };
  uint32_t seed = 777;
  const auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (const Mode& mode : modes) {
    for (const bool batched : {false, true}) {
      SCOPED_TRACE(std::string(mode.what) + (batched ? " in a batch" : ""));
      deck->movingPlatform = mode.platform;
      std::optional<CollisionQueryBatch> batch;
      if (batched) batch.emplace();
      int hits = 0;
      for (int i = 0; i < 3000; ++i) {
        const uint32_t flags = batched && i % 7 == 1 ? 0u : mode.flags;
        const bool platform = mode.platform && (flags & kCollideMovingPlatforms) != 0;
        const float radius = i % 4 == 0 ? 0.0f : (i % 4 == 1 ? 0.05f : (i % 4 == 2 ? 0.2f : 0.5f));
        // Start and end in the bone's space: over the floor, from just under its plane to a
        // little past the reach the traces allow.
        const Vector3 localA(next(-1.3f, 1.3f), radius + next(-0.08f, 0.1f), next(-1.3f, 1.3f));
        const Vector3 localB = localA + Vector3(next(-0.3f, 0.3f), next(-0.1f, 0.05f), next(-0.3f, 0.3f));
        const Vector3 a = (platform ? mp : mc).TransformPoint(localA);
        const Vector3 b = mc.TransformPoint(localB);
        const Vector3 treeA = (platform ? mpInverse : mcInverse).TransformPoint(a);
        const bool endBefore = platform && (flags & kCollidePreviousEnd) != 0;
        const Vector3 treeB = (endBefore ? mpInverse : mcInverse).TransformPoint(b);
        const bool same = std::memcmp(&treeA, &treeB, sizeof(Vector3)) == 0;
        RefHandle<CollisionHit> expected = MakeEmptyHit();
        if (!same && floor.SweepMayMeet(treeA, treeB, radius)) {
          expected = radius == 0.0f ? floor.TraceSegment(treeA, treeB, 0x4000)
                                    : floor.TraceSphere(treeA, treeB, radius, 0x4000);
        }
        RefHandle<CollisionHit> hit;
        Collide(hit, a, b, radius, nullptr, flags);
        // A contact at the very end is no nearer than the nothing-hit the query starts from.
        const bool expectHit = expected->IsHit() && expected->fraction < 1.0f;
        hits += expectHit ? 1 : 0;
        ASSERT_EQ(hit->IsHit(), expectHit) << "sweep " << i << ", radius " << radius;
        if (expectHit) {
          ASSERT_EQ(hit->fraction, expected->fraction) << "sweep " << i;
        }
      }
      EXPECT_GT(hits, 100);
    }
  }
}

// A standing capsule and the vertical sweep that follows it ask the models in one pass;
// both must find, and tell, what the two sweeps find one after the other, and the vertical
// sweep is left to the caller once the capsule met something.
TEST_F(CollideModel, AStandingCapsuleAndItsVerticalSweepFindWhatTheTwoSweepsFind) {
  struct Case {
    const char* what;
    float platformRose;  // the platform under the mover, 0 for none
    bool platformInSphere;  // a second platform that rose into the capsule's lower sphere
    bool modelFloor;  // a plain model's floor level with the world's
    float distance;
  };
  const Case cases[] = {
      {"on the world's floor", 0.0f, false, false, -0.05f},
      {"on a platform that rose", 0.1f, false, false, -0.3f},
      {"a platform rose into the capsule", 0.0f, true, false, -0.05f},
      {"a model's floor level with the world's", 0.0f, false, true, -0.05f},
      {"no travel left", 0.0f, false, false, 0.0f},
      {"rising", 0.1f, false, false, 0.3f},
  };
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  SetWorld(MakeFloor(0.0f, 200.0f, 1));
  float x = 0.0f;
  for (const Case& c : cases) {
    for (const bool batched : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (batched ? " in a batch" : ""));
      x += 10.0f;
      const float height = 2.0f;
      const float radius = 0.4f;
      Vector3 base(x, 0.0f, 0.0f);
      if (c.platformRose > 0.0f) {
        BoneTreeNode* platform = AddModel("platform", {x, 1, 0}, &floor);
        platform->movingPlatform = true;
        platform->previousPosition = {x, 1.0f - c.platformRose, 0};
        Listen(platform, "platform");
        // Clear of it as it rose: only the vertical sweep meets it.
        base.y = 1.05f;
      }
      if (c.platformInSphere) {
        BoneTreeNode* lift = AddModel("lift", {x, 0.5f, 0}, &floor);
        lift->movingPlatform = true;
        lift->previousPosition = {x, -0.5f, 0};
        Listen(lift, "lift");
      }
      if (c.modelFloor) Listen(AddModel("slab", {x, 0, 0}, &floor), "slab");
      auto* hero = Add(new collide_test::TestCylinder(), "hero", base);
      Listen(hero, "hero");
      std::optional<CollisionQueryBatch> batch;
      if (batched) batch.emplace();

      log.clear();
      RefHandle<CollisionHit> capsule;
      RefHandle<CollisionHit> vertical;
      CollideCapsule(capsule, base, height, radius, {0, 0, 0}, hero, 0);
      if (!capsule->IsHit()) CollideCapsuleVertical(vertical, base, height, c.distance, radius * 0.25f, hero, 0);
      const collide_test::Log apart = log;

      log.clear();
      RefHandle<CollisionHit> capsuleTogether;
      RefHandle<CollisionHit> verticalTogether;
      const bool both = CollideStillCapsuleThenVertical(capsuleTogether, verticalTogether, base, height, radius, base,
                                                        height, c.distance, radius * 0.25f, hero, 0);
      EXPECT_EQ(log, apart);
      EXPECT_EQ(both, !capsule->IsHit());
      EXPECT_EQ(capsuleTogether->IsHit(), capsule->IsHit());
      EXPECT_EQ(capsuleTogether->fraction, capsule->fraction);
      EXPECT_EQ(capsuleTogether->node, capsule->node);
      EXPECT_EQ(c.platformInSphere, capsule->IsHit());
      if (!both) continue;
      ASSERT_TRUE(verticalTogether);
      EXPECT_EQ(verticalTogether->IsHit(), vertical->IsHit());
      EXPECT_EQ(verticalTogether->fraction, vertical->fraction);
      EXPECT_EQ(verticalTogether->node, vertical->node);
      EXPECT_EQ(verticalTogether->flags, vertical->flags);
      EXPECT_EQ(verticalTogether->moving, vertical->moving);
      EXPECT_EQ(std::memcmp(&verticalTogether->plane, &vertical->plane, sizeof(Vector4)), 0);
      if (vertical->moving) ExpectNear(verticalTogether->displacement, vertical->displacement);
      // What each case is about: the platform under the mover, or the world's floor when a
      // model's is level with it, or nothing when there is no travel left.
      if (c.platformRose > 0.0f && c.distance < 0.0f) {
        EXPECT_TRUE(vertical->moving);
      }
      if (c.modelFloor) {
        EXPECT_EQ(vertical->node, nullptr);
      }
      EXPECT_EQ(vertical->IsHit(), c.distance < 0.0f);
    }
  }
}

// The two spheres of a still capsule are asked of the platforms together, but a script
// told of the lower sphere's contact may move a platform before the upper sphere is
// swept, as it would between two separate sweeps: here it brings a roof down onto it.
TEST_F(CollideModel, AStillCapsulesUpperSphereMeetsWhatTheLowerContactsScriptMoved) {
  BspBuilder builder;
  // A ceiling: solid from below.
  collision_test::AddQuad(builder, {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, 1);
  const CollisionBsp ceiling = collision_test::LoadTree(builder);
  const CollisionBsp floor = MakeFloor(0.0f, 1.0f, 1);
  float x = 0.0f;
  for (const bool moves : {false, true}) {
    for (const bool batched : {false, true}) {
      SCOPED_TRACE(std::string(moves ? "the roof comes down" : "the roof stays") + (batched ? " in a batch" : ""));
      x += 10.0f;
      // The lift rose 1 into the lower sphere (centre 1.3, radius 0.5): a contact at 0.8.
      BoneTreeNode* lift = AddModel("lift", {x, 1, 0}, &floor);
      lift->previousPosition = {x, 0, 0};
      lift->movingPlatform = true;
      // The roof's underside is 0.2 above the upper sphere (centre 2.3); had it come down
      // from 1 higher, it would meet the sphere at 0.7.
      BoneTreeNode* roof = AddModel("roof", {x, 3.0f, 0}, &ceiling);
      roof->movingPlatform = true;
      auto* hero = Add(new collide_test::TestCylinder(), "hero", {x, 0.8f, 0});
      collide_test::ContactScript* script = Listen(lift, "lift");
      script->hook = [&] {
        if (moves) {
          roof->SetPosition({x, 2.5f, 0});
          roof->previousPosition = {x, 3.5f, 0};
        }
        script->hook = nullptr;
      };
      std::optional<CollisionQueryBatch> batch;
      if (batched) batch.emplace();
      RefHandle<CollisionHit> hit;
      CollideCapsule(hit, {x, 0.8f, 0}, 2.0f, 0.5f, {0, 0, 0}, hero, 0);
      EXPECT_EQ(hit->node, moves ? roof : lift);
      EXPECT_NEAR(hit->fraction, moves ? 0.7f : 0.8f, 1e-5f);
    }
  }
}

}  // namespace
