#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../world/CollideTestSupport.h"
#include "GatorNodeTestSupport.h"

namespace {

using collide_test::Log;
using gator_node_test::ChainModel;
using gator_node_test::MovingClip;

void ExpectCollideNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Square [-half, half]^2 at height y in model space, solid from above.
std::vector<uint8_t> FloorTree(float y, float half, uint32_t flags) {
  BspBuilder tree;
  collision_test::AddQuad(tree, {-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}, flags);
  return tree.Build().Serialize();
}

// Real model nodes in an engine's scene, posed by the node's own clocks.
class GatorNodeCollide : public collide_test::CollideFixture, protected gator_node_test::GatorNodeHarness {
 protected:
  void SetUp() override {
    CollideFixture::SetUp();
    InstallGatorNode();
  }
  void TearDown() override {
    CollideFixture::TearDown();
    UninstallGatorNode();
  }

  // A node whose model is `bones` chained bones with the floor tree on the last one.
  GatorNode* AddGator(const std::string& name, const Vector3& position, int bones, float floorY, uint32_t flags) {
    ModelBuilder builder = ChainModel(bones);
    builder.bones.back().tree = FloorTree(floorY, 1.0f, flags);
    models.push_back(std::make_unique<GatorModel>(name + ".gator"));
    EXPECT_TRUE(models.back()->LoadFromImage(builder.Build(), nullptr));
    return Add(new GatorNode(ModelHandle(models.back().get())), name, position);
  }
  AssetHandle<AnimationClip> Clip(const AnimBuilder& builder) {
    clips.push_back(std::make_unique<AnimationClip>("slide.anim", builder.Build()));
    EXPECT_TRUE(clips.back()->IsLoaded());
    return AssetHandle<AnimationClip>(clips.back().get());
  }

  // A frame up to the scripts' turn: the clocks move on and the node poses itself. The
  // queries run here, before the late update caches this frame's placement.
  void BeginFrame(GatorNode* node, float dt) {
    NextFrame();
    AdvanceClocks(dt);
    node->Update(0);
    node->Update(1);
  }
  void EndFrame(GatorNode* node) { node->LateUpdate(); }

  // A model on its moving clip, two whole frames in (the second a second long), so that its
  // last placement and this one differ.
  void StartLift(GatorNode* lift, bool platform = true) {
    lift->SetMovingPlatform(platform);
    lift->SetAnimation(Clip(MovingClip(1)), true, false);
    BeginFrame(lift, 0.1f);
    EndFrame(lift);
    BeginFrame(lift, 1.0f);
    EndFrame(lift);
  }
};

TEST_F(GatorNodeCollide, HitNamesTheNodeAndBoneWithTheWorldPlaneWhereverItStands) {
  struct Case {
    const char* what;
    Vector3 position;
    Quaternion rotation;
  };
  const Case cases[] = {
      {"upright", {10, 0, 0}, Quaternion()},
      {"raised and turned about y", {10, 3, -4}, Quaternion::FromAxisAngle({0, 1, 0}, 0.7f)},
      {"on its side", {-6, 2, 1}, Quaternion::FromAxisAngle({0, 0, 1}, 1.5707964f)},
  };
  GatorNode* model = AddGator("crate", cases[0].position, 2, 0.5f, 7);
  BeginFrame(model, 0.1f);
  EndFrame(model);
  ASSERT_TRUE(model->HasCollisionParts());
  ASSERT_EQ(model->GetCollisionBoneCount(), 2u);
  EXPECT_EQ(model->GetBoneCollisionTree(0), nullptr);

  Vector3 lastPoint;
  Vector3 lastNormal;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    model->SetPosition(c.position);
    model->SetRotation(c.rotation);
    const Vector3 point = c.position + c.rotation.Rotate({0.25f, 0.5f, -0.25f});
    const Vector3 normal = c.rotation.Rotate({0, 1, 0});
    collide_test::ExpectBoneWallHit(point, normal, model);
    RefHandle<CollisionHit> hit;
    // The tree went with the node: where it stood before is empty now.
    if (i > 0) {
      EXPECT_FALSE(Collide(hit, lastPoint + lastNormal * 5.0f, lastPoint - lastNormal * 5.0f, 0.0f, nullptr, 0)
                       ->IsHit());
    }
    lastPoint = point;
    lastNormal = normal;
  }
}

TEST_F(GatorNodeCollide, PosingTheBoneMovesItsTree) {
  GatorNode* model = AddGator("slider", {0, 0, 0}, 1, 0.0f, 1);
  // The bone slides one unit along x a second.
  model->SetAnimation(Clip(MovingClip(1)), true, false);
  BeginFrame(model, 0.1f);
  BeginFrame(model, 1.0f);
  ASSERT_EQ(model->GetPose().size(), 1u);
  ExpectCollideNear(model->GetPose()[0].TransformPoint({0, 0, 0}), {1, 0, 0});

  RefHandle<CollisionHit> hit;
  // The floor spans x in [0, 2] now.
  EXPECT_TRUE(Collide(hit, {1.5f, 5, 0}, {1.5f, -5, 0}, 0.0f, nullptr, 0)->IsHit());
  EXPECT_EQ(hit->node, model);
  EXPECT_EQ(hit->bone, 0);
  EXPECT_FALSE(Collide(hit, {-0.5f, 5, 0}, {-0.5f, -5, 0}, 0.0f, nullptr, 0)->IsHit());
}

// A lift whose bone slides along x while the node rises: last frame it stood at the
// origin with the bone at x = 1, now it stands at y = 1 with the bone at x = 2.
TEST_F(GatorNodeCollide, MovingPlatformIsSweptWhereItWasAndGivesItsDisplacement) {
  struct Case {
    const char* what;
    bool platform;
    uint32_t flags;
    float fraction;
    bool moving;
  };
  const uint32_t both = kCollideMovingPlatforms | kCollidePreviousEnd;
  const Case cases[] = {
      {"platform, both ends before", true, both, 0.5f, true},
      {"platform without platform mode", true, 0, 0.4f, false},
      {"not a platform", false, both, 0.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GatorNode* lift = AddGator("lift", {0, 0, 0}, 1, 0.0f, 1);
    StartLift(lift, c.platform);
    BeginFrame(lift, 1.0f);
    lift->SetPosition({0, 1, 0});

    RefHandle<CollisionHit> hit;
    Collide(hit, {1.5f, 5, 0.5f}, {1.5f, -5, 0.5f}, 0.0f, nullptr, c.flags);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_EQ(hit->node, lift);
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-4f);
    EXPECT_EQ(hit->moving, c.moving);
    if (c.moving) ExpectCollideNear(hit->displacement, {1, 1, 0});
    // The plane is where the lift is now.
    ExpectCollideNear(hit->plane.XYZ(), {0, 1, 0});
    EXPECT_NEAR(hit->plane.w, -1.0f, 1e-4f);
    EndFrame(lift);
    lift->DeleteNow();
  }
}

TEST_F(GatorNodeCollide, AStoppedPlatformCarriesNothing) {
  GatorNode* lift = AddGator("lift", {0, 0, 0}, 1, 0.0f, 1);
  StartLift(lift);
  // Paused (as a whammy pause does) after a frame in which the bone moved.
  lift->GetAnimation()->SetPaused(true);
  BeginFrame(lift, 1.0f);

  RefHandle<CollisionHit> hit;
  Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, kCollideMovingPlatforms | kCollidePreviousEnd);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_TRUE(hit->moving);
  EXPECT_NEAR(hit->fraction, 0.5f, 1e-4f);
  ExpectCollideNear(hit->displacement, {0, 0, 0});
  EndFrame(lift);
}

TEST_F(GatorNodeCollide, ContactReachesBothScripts) {
  GatorNode* model = AddGator("crate", {0, 0, 0}, 1, 0.0f, 1);
  BeginFrame(model, 0.1f);
  EndFrame(model);
  auto* hero = AddCylinder("hero", {0.5f, 3, 0.5f}, 2.0f, 0.5f);
  Listen(model, "crate");
  Listen(hero, "hero");

  RefHandle<CollisionHit> hit;
  Collide(hit, {0.5f, 3, 0.5f}, {0.5f, -1, 0.5f}, 0.0f, hero, 0);
  ASSERT_TRUE(hit->IsHit());
  EXPECT_EQ(hit->node, model);
  EXPECT_NEAR(hit->fraction, 0.75f, 1e-4f);
  EXPECT_EQ(log, (Log{"crate:collided-by 1 hero", "hero:collision 1 crate"}));

  // Sideways, past the floor's edge: a level query that meets nothing tells no one.
  log.clear();
  EXPECT_FALSE(Collide(hit, {-3, 0.5f, 0}, {3, 0.5f, 0}, 0.0f, hero, 0)->IsHit());
  EXPECT_TRUE(log.empty());
}

}  // namespace

// A pivot bone moves where the game sees the node, not where its model is drawn.
TEST_F(GatorNodeCollide, APivotBoneLeavesTheTreesOnTheModel) {
  GatorNode* lift = AddGator("lift", {0, 0, 0}, 2, 0.0f, 1);
  lift->SetPivotBone(1);
  lift->SetMovingPlatform(true);
  BeginFrame(lift, 0.1f);
  EndFrame(lift);
  BeginFrame(lift, 0.1f);
  ASSERT_NE(lift->GetWorldPosition().y, 0.0f);

  RefHandle<CollisionHit> hit;
  for (uint32_t flags : {0u, uint32_t(kCollideMovingPlatforms | kCollidePreviousEnd)}) {
    SCOPED_TRACE(flags);
    Collide(hit, {0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, 0.0f, nullptr, flags);
    ASSERT_TRUE(hit->IsHit());
    EXPECT_NEAR(hit->fraction, 0.5f, 1e-4f);
    EXPECT_NEAR(hit->plane.w, 0.0f, 1e-4f);
    // Standing still: nothing to carry.
    if (hit->moving) ExpectCollideNear(hit->displacement, {0, 0, 0});
  }
  EndFrame(lift);
}

// A platform read by one batch's queries is taken on by the next batch's only while nothing
// that places it has changed: each change between the two is seen as a query outside any
// batch, which reads everything, sees it.
TEST_F(GatorNodeCollide, ABatchSeesEveryChangeOfAPlatformSinceTheLastBatch) {
  enum Change { kNothing, kNodeMoves, kParentMoves, kParentTurns, kPoseMovesOn, kLastPlacementMoves };
  struct Case {
    const char* what;
    Change change;
  };
  const Case cases[] = {
      {"nothing", kNothing},
      {"the node moves", kNodeMoves},
      {"its parent moves", kParentMoves},
      {"its parent turns", kParentTurns},
      {"its pose moves on", kPoseMovesOn},
      {"its last placement moves", kLastPlacementMoves},
  };
  const uint32_t both = kCollideMovingPlatforms | kCollidePreviousEnd;
  const Vector3 from(1.5f, 5, 0.5f);
  const Vector3 to(1.5f, -5, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* stand = Add(new TorvaSceneNode(TorvaSceneNode::kKindPlain), "stand", {0, 0, 0});
    GatorNode* lift = AddGator("lift", {0, 0, 0}, 1, 0.0f, 1);
    stand->AddChild(lift);
    StartLift(lift);
    BeginFrame(lift, 1.0f);

    RefHandle<CollisionHit> before;
    {
      const CollisionQueryBatch batch;
      Collide(before, from, to, 0.0f, nullptr, both);
    }
    ASSERT_TRUE(before->IsHit());
    switch (c.change) {
      case kNothing: break;
      case kNodeMoves: lift->SetPosition({0, 0.5f, 0}); break;  // by hand: the batch's change check alone
      case kParentMoves: stand->SetPosition({0, 0.5f, 0}); break;  // by hand, as above
      case kParentTurns: stand->SetRotation(Quaternion::FromAxisAngle({0, 0, 1}, 0.3f)); break;
      case kPoseMovesOn: BeginFrame(lift, 0.5f); break;
      case kLastPlacementMoves: lift->SetCachedPosition({0, -0.5f, 0}); break;
    }
    RefHandle<CollisionHit> kept;
    {
      const CollisionQueryBatch batch;
      Collide(kept, from, to, 0.0f, nullptr, both);
    }
    RefHandle<CollisionHit> fresh;
    Collide(fresh, from, to, 0.0f, nullptr, both);
    ASSERT_TRUE(fresh->IsHit());
    ASSERT_TRUE(kept->IsHit());
    EXPECT_EQ(kept->fraction, fresh->fraction);
    EXPECT_EQ(kept->moving, fresh->moving);
    EXPECT_EQ(kept->plane, fresh->plane);
    EXPECT_EQ(kept->displacement, fresh->displacement);
    const bool differs = before->fraction != fresh->fraction || before->displacement != fresh->displacement ||
                         before->plane != fresh->plane;
    EXPECT_EQ(differs, c.change != kNothing);
    lift->DeleteNow();
    stand->DeleteNow();
  }
}
