#pragma once

// A running engine with an empty scene, recording scripts, a stand-in for a model node
// with per-bone collision trees, and synthetic trees for the world and the bones.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CollisionTestHelpers.h"
#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "scene/EngineServices.h"
#include "scene/RootNode.h"
#include "scene/SceneDeleteTestSupport.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/CollidableCylinder.h"
#include "world/CollidableNode.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"

namespace collide_test {

using Log = std::vector<std::string>;

// Records "tag:collision <kind> <other>" and "tag:collided-by <kind> <mover>".
class ContactScript : public TorvaScript {
 public:
  ContactScript(TorvaSceneNode* node, Log* log, std::string tag)
      : TorvaScript(node), log_(log), tag_(std::move(tag)) {}

  void OnCollision(int32_t kind, TorvaSceneNode* other, CollisionHit* hit) override {
    Record("collision", kind, other, hit);
  }
  void OnCollidedBy(int32_t kind, TorvaSceneNode* mover, CollisionHit* hit) override {
    Record("collided-by", kind, mover, hit);
  }

  // Runs after each contact is recorded.
  std::function<void()> hook;
  float lastFraction = -1.0f;

 private:
  void Record(const char* what, int32_t kind, TorvaSceneNode* other, CollisionHit* hit) {
    log_->push_back(FormatString("%s:%s %d %s", tag_.c_str(), what, kind,
                                 other != nullptr ? other->GetName().c_str() : "-"));
    lastFraction = hit != nullptr ? hit->fraction : -1.0f;
    if (hook) hook();
  }

  Log* log_;
  std::string tag_;
};

// A cylinder whose contact filters the test sets.
class TestCylinder : public CollidableCylinder {
 public:
  TestCylinder() : CollidableCylinder(TorvaSceneNode::kKindPlain) {}

  bool AcceptsContact(TorvaSceneNode* mover, const Vector3& motion) override {
    lastMotion = motion;
    (void)mover;
    return accepts;
  }
  bool ShouldCollideWith(CollidableNode* candidate, bool horizontal) override {
    (void)candidate;
    lastHorizontal = horizontal;
    return stops;
  }

  bool accepts = true;
  bool stops = true;
  Vector3 lastMotion;
  int lastHorizontal = -1;
};

// What a model node with per-bone collision trees gives the queries.
class BoneTreeNode : public CollidableNode {
 public:
  BoneTreeNode() : CollidableNode(TorvaSceneNode::kKindModel) {}

  bool HasCollisionParts() const override { return true; }
  uint32_t GetCollisionBoneCount() const override { return uint32_t(trees.size()); }
  const CollisionBsp* GetBoneCollisionTree(uint32_t bone) const override { return trees[bone]; }
  void GetBonePoseMatrix(uint32_t bone, Matrix4& out) const override { out = poses[bone]; }
  bool IsMovingPlatform() const override { return movingPlatform; }
  bool GetPreviousBonePoseMatrix(uint32_t bone, Matrix4& out) const override {
    if (previousPoses.size() != trees.size()) return false;
    out = previousPoses[bone];
    return true;
  }
  void GetPreviousTransform(Quaternion& rotation, Vector3& position) override {
    rotation = previousRotation;
    position = previousPosition;
  }

  std::vector<const CollisionBsp*> trees;
  std::vector<Matrix4> poses;
  std::vector<Matrix4> previousPoses;
  bool movingPlatform = false;
  Quaternion previousRotation;
  Vector3 previousPosition;
};

// Square [-half, half]^2 at height y, solid from above.
inline CollisionBsp MakeFloor(float y, float half, uint32_t flags) {
  BspBuilder builder;
  collision_test::AddQuad(builder, {-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}, flags);
  return collision_test::LoadTree(builder);
}

// Wall in the plane x = x over [-10, 10] in y and z, solid towards -X.
inline void AddWall(BspBuilder& builder, float x, float y0, float y1, uint32_t flags) {
  collision_test::AddQuad(builder, {x, y0, -10}, {x, y0, 10}, {x, y1, 10}, {x, y1, -10}, flags);
}

inline CollisionBsp MakeWall(float x, uint32_t flags) {
  BspBuilder builder;
  AddWall(builder, x, -10.0f, 10.0f, flags);
  return collision_test::LoadTree(builder);
}

// A ray through `point` from five units along `normal` to five units back meets bone 1's tree
// of `node` halfway, with the tree's flags 7, not moving, on the plane through point facing
// along normal.
inline void ExpectBoneWallHit(const Vector3& point, const Vector3& normal, const TorvaSceneNode* node) {
  RefHandle<CollisionHit> hit;
  Collide(hit, point + normal * 5.0f, point - normal * 5.0f, 0.0f, nullptr, 0);
  EXPECT_TRUE(hit->IsHit());
  if (!hit->IsHit()) return;
  EXPECT_EQ(hit->node, node);
  EXPECT_EQ(hit->bone, 1);
  EXPECT_EQ(hit->flags, 7u);
  EXPECT_FALSE(hit->moving);
  EXPECT_NEAR(hit->fraction, 0.5f, 1e-4f);
  EXPECT_NEAR(hit->plane.x, normal.x, 1e-4f);
  EXPECT_NEAR(hit->plane.y, normal.y, 1e-4f);
  EXPECT_NEAR(hit->plane.z, normal.z, 1e-4f);
  EXPECT_NEAR(hit->plane.w, -normal.Dot(point), 1e-4f);
}

class CollideFixture : public ::testing::Test {
 protected:
  // What the engine is made with; none gives it only its own defaults.
  virtual EngineServices* Services() { return nullptr; }

  void SetUp() override {
    EngineServices::Install(Services());
    engine = TorvaEngine::Create("", false);
    ASSERT_NE(engine, nullptr);
    root = engine->GetSceneManager()->GetRoot();
  }

  void TearDown() override {
    engine->SetWorldCollisionTree(CollisionTreeOwner(nullptr, nullptr));
    engine->GetSceneManager()->Reset();
    TorvaEngine::Destroy();
    scene_delete_test::FlushSceneDeletes();
    EngineServices::Install(nullptr);
  }

  void SetWorld(const CollisionBsp& tree) {
    engine->SetWorldCollisionTree(
        CollisionTreeOwner(new CollisionBsp(tree), [](CollisionBsp* p) { delete p; }));
  }

  template <class Node>
  Node* Add(Node* node, const std::string& name, const Vector3& position) {
    node->SetName(name);
    node->SetPosition(position);
    root->AddChild(node);
    return node;
  }

  TestCylinder* AddCylinder(const std::string& name, const Vector3& position, float height, float radius) {
    auto* node = Add(new TestCylinder(), name, position);
    node->SetHeight(height);
    node->SetRadius(radius);
    return node;
  }

  // A model with one bone whose tree is the given one, placed at position.
  BoneTreeNode* AddModel(const std::string& name, const Vector3& position, const CollisionBsp* tree) {
    auto* node = Add(new BoneTreeNode(), name, position);
    node->trees = {tree};
    node->poses = {Matrix4()};
    node->previousPosition = position;
    return node;
  }

  ContactScript* Listen(TorvaSceneNode* node, const std::string& tag) {
    auto* script = new ContactScript(node, &log, tag);
    node->AttachScript(script);
    return script;
  }

  void NextFrame() {
    engine->BeginFrame();
    engine->PumpMessages();
  }

  TorvaEngine* engine = nullptr;
  TorvaSceneNode* root = nullptr;
  Log log;
};

}  // namespace collide_test
