#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "SceneNodeTestSupport.h"
#include "foundation/math/Matrix4.h"

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

void ExpectNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

using SceneNodeTransformTest = SceneFixture;

// Parent at (10, 0, 0), scaled 2, turned 90 degrees about +Y (so +X goes to -Z).
TEST_F(SceneNodeTransformTest, WorldPositionTakesParentRotationButNotScaleWhileMatrixTakesBoth) {
  RecordingNode* parent = Add("parent");
  parent->SetPosition({10.0f, 0.0f, 0.0f});
  *parent->GetScale() = {2.0f, 2.0f, 2.0f};
  *parent->GetRotation() = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, kHalfPi);
  parent->InvalidateWorldTransform();
  RecordingNode* child = Add("child", parent);
  child->SetPosition({1.0f, 0.0f, 0.0f});

  ExpectNear(child->GetWorldPosition(), {10.0f, 0.0f, -1.0f});
  Matrix4 world;
  child->GetWorldMatrix(world);
  ExpectNear({world.m[3][0], world.m[3][1], world.m[3][2]}, {10.0f, 0.0f, -2.0f});
  // Row 0 is the child's X axis in the world: turned onto -Z and scaled by the parent.
  ExpectNear({world.m[0][0], world.m[0][1], world.m[0][2]}, {0.0f, 0.0f, -2.0f});
}

TEST_F(SceneNodeTransformTest, MovingAParentInvalidatesEveryCachedDescendant) {
  RecordingNode* parent = Add("parent");
  RecordingNode* child = Add("child", parent);
  RecordingNode* grandchild = Add("grandchild", child);
  child->SetPosition({1.0f, 0.0f, 0.0f});
  grandchild->SetPosition({0.0f, 1.0f, 0.0f});
  ExpectNear(grandchild->GetWorldPosition(), {1.0f, 1.0f, 0.0f});
  ExpectNear(child->GetWorldPosition(), {1.0f, 0.0f, 0.0f});

  parent->SetPosition({0.0f, 5.0f, 0.0f});
  ExpectNear(grandchild->GetWorldPosition(), {1.0f, 6.0f, 0.0f});
  ExpectNear(child->GetWorldPosition(), {1.0f, 5.0f, 0.0f});

  // Rotation is written in place; InvalidateWorldTransform makes it count.
  *parent->GetRotation() = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, kHalfPi);
  parent->InvalidateWorldTransform();
  ExpectNear(grandchild->GetWorldPosition(), {0.0f, 6.0f, -1.0f});
}

TEST_F(SceneNodeTransformTest, TransformsStopBelowTheRoot) {
  scene->GetRoot()->SetPosition({100.0f, 100.0f, 100.0f});
  *scene->GetRoot()->GetRotation() = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, kHalfPi);
  RecordingNode* node = Add("node");
  node->SetPosition({1.0f, 2.0f, 3.0f});

  ExpectNear(node->GetWorldPosition(), {1.0f, 2.0f, 3.0f});
  Matrix4 world;
  node->GetWorldMatrix(world);
  EXPECT_EQ(world, Matrix4::FromTranslation({1.0f, 2.0f, 3.0f}));
  const Quaternion rotation = node->GetWorldRotation();
  EXPECT_EQ(rotation, Quaternion());
}

TEST_F(SceneNodeTransformTest, SetWorldPositionLandsTheNodeThereUnderATurnedParent) {
  RecordingNode* parent = Add("parent");
  parent->SetPosition({10.0f, 0.0f, 0.0f});
  *parent->GetRotation() = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, kHalfPi);
  parent->InvalidateWorldTransform();
  RecordingNode* child = Add("child", parent);
  child->GetWorldPosition();  // cached before the move

  child->SetWorldPosition({3.0f, 4.0f, 5.0f});
  ExpectNear(child->GetWorldPosition(), {3.0f, 4.0f, 5.0f});
  // The offset (-7, 4, 5) turned back by -90 degrees about +Y.
  ExpectNear(*child->GetPosition(), {-5.0f, 4.0f, -7.0f});
}

TEST_F(SceneNodeTransformTest, WorldForwardFollowsTheRotationsUpTheTree) {
  const Quaternion quarter = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f}, kHalfPi);
  RecordingNode* parent = Add("parent");
  *parent->GetRotation() = quarter;
  RecordingNode* child = Add("child", parent);

  Vector3 forward;
  child->GetWorldForward(forward);
  ExpectNear(forward, {1.0f, 0.0f, 0.0f});
  *child->GetRotation() = quarter;
  child->GetWorldForward(forward);
  ExpectNear(forward, {0.0f, 0.0f, -1.0f});
  // The local forward takes the node's own turn only.
  ExpectNear(child->GetForwardVector(), {1.0f, 0.0f, 0.0f});
}

using SceneNodeTreeTest = SceneFixture;

TEST_F(SceneNodeTreeTest, DetachingTheFirstOfThreeChildrenLeavesThirdThenSecond) {
  RecordingNode* parent = Add("parent");
  RecordingNode* first = Add("first", parent);
  Add("second", parent);
  Add("third", parent);

  first->Detach();
  EXPECT_EQ(Names(parent->GetChildren()), (std::vector<std::string>{"third", "second"}));
  EXPECT_EQ(first->GetParent(), nullptr);
  first->Destroy();
}

TEST_F(SceneNodeTreeTest, AddingToANewParentLeavesTheOldParentsList) {
  RecordingNode* a = Add("a");
  RecordingNode* b = Add("b");
  RecordingNode* child = Add("child", a);
  Add("other", a);

  b->AddChild(child);
  EXPECT_EQ(Names(a->GetChildren()), (std::vector<std::string>{"other"}));
  EXPECT_EQ(Names(b->GetChildren()), (std::vector<std::string>{"child"}));
  EXPECT_EQ(child->GetParent(), b);

  // Destroying the old parent must not reach the moved child.
  a->Destroy();
  EXPECT_TRUE(child->IsAlive());
}

TEST_F(SceneNodeTreeTest, ANodeCannotBecomeItsOwnAncestor) {
  RecordingNode* a = Add("a");
  RecordingNode* b = Add("b", a);
  b->AddChild(a);
  a->AddChild(a);
  EXPECT_EQ(a->GetParent(), scene->GetRoot());
  EXPECT_EQ(Names(a->GetChildren()), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(b->GetChildren().empty());
}

TEST_F(SceneNodeTreeTest, DetachKeepChildrenHandsTheChildrenToTheParentInOrder) {
  RecordingNode* parent = Add("parent");
  Add("x", parent);
  RecordingNode* middle = Add("middle", parent);
  Add("y", parent);
  RecordingNode* c1 = Add("c1", middle);
  RecordingNode* c2 = Add("c2", middle);
  parent->SetPosition({0.0f, 10.0f, 0.0f});
  c1->SetPosition({1.0f, 0.0f, 0.0f});
  middle->SetPosition({5.0f, 0.0f, 0.0f});
  ExpectNear(c1->GetWorldPosition(), {6.0f, 10.0f, 0.0f});

  middle->DetachKeepChildren();
  // c1 and c2 are appended, then the last entry (c2) takes middle's place.
  EXPECT_EQ(Names(parent->GetChildren()), (std::vector<std::string>{"x", "c2", "y", "c1"}));
  EXPECT_EQ(c1->GetParent(), parent);
  EXPECT_EQ(c2->GetParent(), parent);
  EXPECT_EQ(middle->GetParent(), nullptr);
  EXPECT_TRUE(middle->GetChildren().empty());
  // Local transforms are kept, so the world position changes.
  ExpectNear(c1->GetWorldPosition(), {1.0f, 10.0f, 0.0f});
  middle->Destroy();
}

TEST_F(SceneNodeTreeTest, ZoneIdIsTheNearestZoneAboveOrZero) {
  RecordingNode* outside = Add("outside");
  RecordingNode* zone = Add("zone", nullptr, TorvaSceneNode::kKindZone);
  zone->zoneNumber = 7;
  RecordingNode* inZone = Add("inZone", zone);
  RecordingNode* inner = Add("inner", inZone, TorvaSceneNode::kKindZone);
  inner->zoneNumber = 3;
  RecordingNode* deep = Add("deep", inner);

  EXPECT_EQ(outside->GetZoneId(), 0);
  EXPECT_EQ(scene->GetRoot()->GetZoneId(), 0);
  EXPECT_EQ(zone->GetZoneId(), 7);
  EXPECT_EQ(inZone->GetZoneId(), 7);
  EXPECT_EQ(deep->GetZoneId(), 3);
}

using SceneNodeParamTest = SceneFixture;

TEST_F(SceneNodeParamTest, SubtreeParamIsTruncatedBelowTheNode) {
  RecordingNode* node = Add("node");
  RecordingNode* child = Add("child", node);
  RecordingNode* grandchild = Add("grandchild", child);

  node->SetParam(0, 127.8f, true);
  EXPECT_EQ(node->GetParam(0), 127.8f);
  EXPECT_EQ(child->GetParam(0), 127.0f);
  EXPECT_EQ(grandchild->GetParam(0), 127.0f);
  EXPECT_EQ(child->GetParam(1), 0.0f);

  node->SetParam(1, -3.7f, true);
  EXPECT_EQ(child->GetParam(1), -3.0f);
  node->SetParam(1, 1e30f, true);  // beyond any integer: clamped, not undefined
  EXPECT_EQ(child->GetParam(1), 0x1p63f);
  node->SetParam(0, 5.5f, false);
  EXPECT_EQ(child->GetParam(0), 127.0f);

  node->SetParamInt(1, -5, true);
  EXPECT_EQ(grandchild->GetParam(1), -5.0f);

  node->SetParam(2, 9.0f, true);  // no such parameter
  node->SetParam(-1, 9.0f, true);
  EXPECT_EQ(node->GetParam(2), 0.0f);
  EXPECT_EQ(node->GetParamInt(-1), 0u);
}

TEST_F(SceneNodeParamTest, ParamIntTruncatesThroughA64BitIntegerAndKeepsTheLowWord) {
  struct Case {
    float value;
    uint32_t expected;
  };
  const Case cases[] = {
      {0.0f, 0u},
      {255.9f, 255u},
      {128.0f, 128u},
      {-0.5f, 0u},
      {-1.0f, 0xFFFFFFFFu},
      {-5.0f, 0xFFFFFFFBu},
      {4294967296.0f, 0u},                                   // 2^32: low word 0
      {1e20f, 0xFFFFFFFFu},                                  // clamped to the int64 maximum
      {-1e20f, 0u},                                          // clamped to the int64 minimum
      {std::numeric_limits<float>::quiet_NaN(), 0u},
      {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
  };
  RecordingNode* node = Add("node");
  for (const Case& c : cases) {
    node->SetParam(0, c.value, false);
    EXPECT_EQ(node->GetParamInt(0), c.expected) << c.value;
  }
}

TEST_F(SceneNodeParamTest, FlagsSetAndClearOnTheNodeOrTheWholeSubtree) {
  RecordingNode* node = Add("node");
  RecordingNode* child = Add("child", node);

  node->SetFlags(TorvaSceneNode::kFlagHidden | TorvaSceneNode::kFlagWireframe, true, true);
  EXPECT_TRUE(child->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_EQ(child->GetFlags(), TorvaSceneNode::kFlagHidden | TorvaSceneNode::kFlagWireframe);
  node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  EXPECT_FALSE(node->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(node->TestFlags(TorvaSceneNode::kFlagHidden | TorvaSceneNode::kFlagWireframe));
  EXPECT_TRUE(child->TestFlags(TorvaSceneNode::kFlagHidden));
  EXPECT_TRUE(node->IsAlive());
}

using SceneNodeScriptTest = SceneFixture;

TEST_F(SceneNodeScriptTest, AttachLinksTheScriptBelowAndBaseScriptFollowsTheLinks) {
  RecordingNode* node = Add("node");
  EXPECT_EQ(node->GetScript(), nullptr);
  EXPECT_EQ(node->GetBaseScript(), nullptr);
  EXPECT_FALSE(node->PopScript());

  RecordingScript* base = Push(node, "base");
  RecordingScript* middle = Push(node, "middle");
  RecordingScript* top = Push(node, "top");
  EXPECT_EQ(node->GetScript(), top);
  EXPECT_EQ(top->GetScriptBelow(), middle);
  EXPECT_EQ(middle->GetScriptBelow(), base);
  EXPECT_EQ(base->GetScriptBelow(), nullptr);
  EXPECT_EQ(node->GetBaseScript(), base);

  node->PopScriptsToBase();
  ASSERT_EQ(node->GetScriptStack().size(), 1u);
  EXPECT_EQ(node->GetScript(), base);
  EXPECT_FALSE(top->IsAlive());
  EXPECT_FALSE(middle->IsAlive());
  Flush();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"top:deleted", "middle:deleted"}));
}

TEST_F(SceneNodeScriptTest, ARefusedScriptIsKilledAndTheStackIsUnchanged) {
  RecordingNode* node = Add("node");
  RecordingScript* top = Push(node, "top");
  top->accept = false;

  auto* refused = new RecordingScript(node, &log, "refused");
  refused->SetClassName("fanboatmain");
  node->AttachScript(refused);

  EXPECT_EQ(Only("accept?"), (std::vector<std::string>{"top:accept? fanboatmain"}));
  ASSERT_EQ(node->GetScriptStack().size(), 1u);
  EXPECT_EQ(node->GetScript(), top);
  EXPECT_FALSE(refused->IsAlive());
  EXPECT_TRUE(top->IsAlive());
  Flush();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"refused:deleted"}));
}

TEST_F(SceneNodeScriptTest, AttachByNameIsAskedBeforeTheScriptIsMade) {
  RecordingNode* node = Add("node");
  RecordingScript* top = Push(node, "top");
  top->accept = false;
  node->AttachScriptByName("NoSuchScriptClass");
  EXPECT_EQ(Only("accept?"), (std::vector<std::string>{"top:accept? nosuchscriptclass"}));
  EXPECT_EQ(node->GetScriptStack().size(), 1u);

  // Accepted: an unregistered name gives a plain script, pushed over the old top.
  top->accept = true;
  node->AttachScriptByName("NoSuchScriptClass");
  ASSERT_EQ(node->GetScriptStack().size(), 2u);
  EXPECT_EQ(node->GetScript()->GetScriptBelow(), top);
  EXPECT_EQ(node->GetScript()->GetNode(), node);
}

TEST_F(SceneNodeScriptTest, AReleasedTopScriptLivesOnForAnotherNode) {
  RecordingNode* from = Add("from");
  RecordingNode* to = Add("to");
  RecordingScript* base = Push(from, "base");
  RecordingScript* moving = Push(from, "moving");

  EXPECT_FALSE(from->ReleaseTopScript(base));  // not the top
  EXPECT_TRUE(from->ReleaseTopScript(moving));
  EXPECT_EQ(from->GetScript(), base);
  EXPECT_TRUE(moving->IsAlive());
  EXPECT_TRUE(from->IsAlive());

  moving->SetNode(to);
  moving->SetScriptBelow(nullptr);
  to->AttachScript(moving);
  EXPECT_EQ(to->GetScript(), moving);
  to->Destroy();
  from->Destroy();
  Flush();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"moving:deleted", "base:deleted", "to:deleted", "from:deleted"}));
}

TEST_F(SceneNodeScriptTest, PoppingTheLastScriptDestroysTheNode) {
  RecordingNode* node = Add("node");
  RecordingScript* script = Push(node, "only");
  EXPECT_TRUE(node->PopScript());
  EXPECT_FALSE(script->IsAlive());
  EXPECT_TRUE(node->GetScriptStack().empty());
  EXPECT_FALSE(node->IsAlive());
}

// A script killed while covered leaves the stack later; it must then be deleted once,
// and its timed messages must never fire.
TEST_F(SceneNodeScriptTest, ACoveredDeadScriptIsDeletedOnceWhenItLeavesTheStack) {
  struct Case {
    const char* how;
    void (*leave)(TorvaSceneNode* node);
  };
  const Case cases[] = {
      {"PopScript", [](TorvaSceneNode* node) { EXPECT_TRUE(node->PopScript()); }},
      {"Destroy", [](TorvaSceneNode* node) { node->Destroy(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    log.clear();
    RecordingNode* node = Add("node");
    RecordingScript* base = Push(node, "base");
    RecordingScript* top = Push(node, "top");
    base->PostTimedMessage(1, 0.5f, true);
    base->Kill();  // covered: only marked
    EXPECT_EQ(node->GetScriptStack().size(), 2u);
    top->Kill();   // pops top; the dead base is on top again
    ASSERT_EQ(node->GetScript(), base);
    EXPECT_EQ(Only("above removed"), (std::vector<std::string>{"base:above removed top"}));

    c.leave(node);
    EXPECT_TRUE(node->GetScriptStack().empty());
    EXPECT_FALSE(node->IsAlive());
    for (int frame = 0; frame < 3; ++frame) {
      clock.time += 1.0f;
      ScriptManager::Instance().DispatchTimedMessages();
    }
    Flush();
    EXPECT_TRUE(Only("base:timer").empty());
    EXPECT_EQ(Only("base:deleted").size(), 1u);
    EXPECT_EQ(Only("top:deleted").size(), 1u);
  }
}

using SceneNodeDestroyTest = SceneFixture;

TEST_F(SceneNodeDestroyTest, ANodeWithDeadScriptsIsQueuedOnlyWhenDetached) {
  for (const bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "detached" : "in the scene");
    log.clear();
    RecordingNode* node = Add("node");
    RecordingScript* base = Push(node, "base");
    RecordingScript* top = Push(node, "top");
    base->Kill();
    top->Kill();
    if (detached) node->Detach();

    node->Destroy();
    EXPECT_TRUE(Only("deleted").empty());
    EXPECT_EQ(node->IsPendingDelete(), detached);
    EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), detached ? 1u : 0u);
    Flush();  // the dead-node walk of the installed scene finds the other one
    EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"top:deleted", "base:deleted", "node:deleted"}));
  }
}

TEST_F(SceneNodeDestroyTest, DestroyReachesEveryChildWhenTheParentDetachesThemOnTheWay) {
  RecordingNode* parent = Add("parent");
  RecordingNode* kids[] = {Add("a", parent), Add("b", parent), Add("c", parent)};
  parent->onChildDestroyed = [](RecordingNode&, TorvaSceneNode* child) { child->Detach(); };

  parent->Destroy();
  for (RecordingNode* kid : kids) {
    EXPECT_FALSE(kid->IsAlive()) << kid->GetName();
    EXPECT_TRUE(kid->IsPendingDelete()) << kid->GetName();  // out of the scene: queued at once
  }
  EXPECT_TRUE(parent->GetChildren().empty());
}

TEST_F(SceneNodeDestroyTest, ADetachedSubtreeIsDeletedChildrenFirst) {
  auto* a = new RecordingNode(&log, "a");
  auto* b = new RecordingNode(&log, "b");
  auto* c = new RecordingNode(&log, "c");
  auto* d = new RecordingNode(&log, "d");
  a->AddChild(b);
  b->AddChild(c);
  a->AddChild(d);

  a->Destroy();
  EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 4u);
  Flush();
  const auto deleted = Only("deleted");
  ASSERT_EQ(deleted.size(), 4u);
  auto at = [&](const std::string& name) {
    return std::find(deleted.begin(), deleted.end(), name + ":deleted") - deleted.begin();
  };
  EXPECT_LT(at("c"), at("b"));
  EXPECT_LT(at("b"), at("a"));
  EXPECT_LT(at("d"), at("a"));
}

TEST_F(SceneNodeDestroyTest, ADeadNodeTakenOutOfTheSceneIsStillDeleted) {
  RecordingNode* parent = Add("parent");
  RecordingNode* deadChild = Add("deadChild", parent);
  RecordingNode* dead = Add("dead");
  deadChild->Destroy();  // in the scene: left for the dead-node walk
  dead->Destroy();

  parent->Detach();  // alive, with a dead child the walk can no longer find
  dead->Detach();
  EXPECT_TRUE(dead->IsPendingDelete());
  Flush();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"dead:deleted"}));
  parent->Destroy();
  Flush();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"dead:deleted", "deadChild:deleted", "parent:deleted"}));
}

TEST_F(SceneNodeDestroyTest, QueueIfDeadQueuesEachDeadNodeOnce) {
  RecordingNode* node = Add("node");
  Add("child", node);
  Add("alive");
  node->Destroy();
  EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 0u);
  scene->GetRoot()->QueueIfDead();
  scene->GetRoot()->QueueIfDead();
  EXPECT_EQ(NodeTypeRegistry::Instance().GetPendingCount(), 2u);
  Flush();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"child:deleted", "node:deleted"}));
}

TEST_F(SceneNodeDestroyTest, DeleteNowUnlinksTheNodeAndOrphansItsChildren) {
  RecordingNode* parent = Add("parent");
  RecordingNode* node = Add("node", parent);
  RecordingNode* sibling = Add("sibling", parent);
  RecordingNode* child = Add("child", node);

  node->DeleteNow();
  EXPECT_EQ(Only("deleted"), (std::vector<std::string>{"node:deleted"}));
  EXPECT_EQ(parent->GetChildren(), (std::vector<TorvaSceneNode*>{sibling}));
  EXPECT_EQ(child->GetParent(), nullptr);
  child->Destroy();
}

TEST_F(SceneNodeDestroyTest, TheDestructorReturnsBothOcclusionQueriesToTheirPools) {
  char records[2];
  auto* first = reinterpret_cast<OcclusionQuery*>(&records[0]);
  auto* second = reinterpret_cast<OcclusionQuery*>(&records[1]);
  auto* node = new TorvaSceneNode(TorvaSceneNode::kKindModel);
  node->SetOcclusionQuery(0, first);
  node->SetOcclusionQuery(1, second);
  auto* bare = new TorvaSceneNode(TorvaSceneNode::kKindModel);
  delete node;
  delete bare;
  EXPECT_EQ(render.returned,
            (std::vector<std::pair<int, OcclusionQuery*>>{{0, first}, {1, second}}));
}

}  // namespace
