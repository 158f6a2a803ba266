/*
 * Checks how particle effects attach to model nodes: made for named bones when a model is set,
 * started by an animation event, or given a bone by hand. The fixture joins the particle and
 * model-node harnesses and connects the shared effect services to the particle manager, so tests
 * find the resulting nodes through the manager by name. Expected positions are read back from the
 * model's bone transforms rather than written as numbers.
 */
#include <gtest/gtest.h>

#include "particles/ParticleGatorEffects.h"
#include "ParticleNodeTestSupport.h"
#include "render/GatorNodeTestSupport.h"
#include "render/effects/GatorEffectServices.h"

namespace {

using namespace gator_node_test;

// Model nodes whose effects come from the particle manager.
class ModelEffectTest : public ParticleNodeTest, protected GatorNodeHarness {
 protected:
  void SetUp() override {
    ParticleNodeTest::SetUp();
    InstallGatorNode();
    GatorNode::SetServices(&GatorEffectServices::Instance());
    ParticleGatorEffects::Install();
    AddEffects({{"steam", OneEmitterEffect()}, {"sparks", OneEmitterEffect()}});
    // Opens the start queue before any model exists, so effects made later with a start request
    // start at once instead of waiting.
    manager().StartPendingEffects();
  }
  void TearDown() override {
    // The services instance outlives the fixture, so its particle effects are detached before the
    // base teardown runs.
    GatorEffectServices::Instance().SetParticleEffects(nullptr);
    ParticleNodeTest::TearDown();
    UninstallGatorNode();
  }

  ModelHandle Model(const ModelBuilder& builder) {
    models.push_back(std::make_unique<GatorModel>("kettle.gator"));
    EXPECT_TRUE(models.back()->LoadFromImage(builder.Build(), nullptr));
    return ModelHandle(models.back().get());
  }

  GatorNode* ModelNode(const ModelBuilder& builder) {
    auto* node = new GatorNode();
    // The name has to be set before the model, because SetModel makes the locator effects and
    // their names begin with it, as in "kettle_steam02".
    node->SetName("kettle");
    scene->GetRoot()->AddChild(node);
    node->SetModel(Model(builder));
    return node;
  }

  static Vector3 BonePosition(const GatorNode& model, int32_t bone) {
    Quaternion rotation;
    Vector3 position;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The position is relative to the model node.
    EXPECT_TRUE(model.GetBoneTransform(bone, rotation, position));
    return position;
  }
};

TEST_F(ModelEffectTest, LocatorEffectsAreStartedNodesThatFollowTheirBones) {
  ModelBuilder builder = ChainModel(4, 2);
  builder.bones[2].name = "fx_steam02";
  builder.bones[3].name = "fx_sparks";
  GatorNode* model = ModelNode(builder);
  auto* steam = dynamic_cast<FireFlyNode*>(manager().FindEffect("kettle_steam02"));
  ASSERT_NE(steam, nullptr);
  EXPECT_EQ(steam->GetParent(), model);
  EXPECT_TRUE(steam->IsStarted());
  EXPECT_EQ(steam->GetBoneIndex(), 2);
  // A missing effect file still gives a node, but one without emitters. This shows that
  // "fx_steam02" resolved to the file "steam", with the prefix and the digits dropped.
  EXPECT_FALSE(steam->GetEffect().emitters.empty());
  steam->UpdateEffect();
  EXPECT_EQ(*steam->GetPosition(), BonePosition(*model, 2));
}

TEST_F(ModelEffectTest, AnimationEventEffectsFollowTheBoneOrArePlacedAtIt) {
  GatorNode* model = ModelNode(ChainModel(3));
  model->SetPosition({5.0f, 0.0f, 0.0f});
  // The last argument picks the mode: 1 makes a child that follows bone 2, 0 leaves the effect
  // under the root at the place of bone 1.
  GatorEffectServices::Instance().StartAnimationEffect(*model, "sparks", 2, 1);
  GatorEffectServices::Instance().StartAnimationEffect(*model, "steam", 1, 0);
  FireFlyNode* following = manager().FindEffect("sparks");
  FireFlyNode* placed = manager().FindEffect("steam");
  ASSERT_NE(following, nullptr);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(following->GetParent(), model);
  EXPECT_EQ(following->GetBoneIndex(), 2);
  EXPECT_TRUE(following->GetRemoveWhenDone());
  EXPECT_EQ(placed->GetParent(), scene->GetRoot());
  EXPECT_EQ(placed->GetBoneIndex(), -1);
  // The model is moved but not rotated, so adding its offset is enough to turn the bone's position
  // into a scene position.
  const Vector3 expected = BonePosition(*model, 1) + Vector3{5.0f, 0.0f, 0.0f};
  EXPECT_NEAR(placed->GetPosition()->x, expected.x, 1e-5f);
  EXPECT_NEAR(placed->GetPosition()->y, expected.y, 1e-5f);
}

TEST_F(ModelEffectTest, BonesAreFollowedOnlyUnderAModelThatHasThem) {
  GatorNode* model = ModelNode(ChainModel(3));
  FireFlyNode* outOfRange = Create("far", "steam");
  model->AddChild(outOfRange);
  // The chain has bones 0 to 2, so 3 is the first index out of range and the node keeps -1.
  GatorEffectServices::Instance().SetEffectBone(*outOfRange, 3);
  EXPECT_EQ(outOfRange->GetBoneIndex(), -1);

  // A bone set directly on a node under something else is ignored when followed.
  FireFlyNode* plain = Create("plain", "steam");
  plain->SetPosition({1.0f, 2.0f, 3.0f});
  plain->SetBoneIndex(1);
  plain->FollowBone();
  EXPECT_EQ(*plain->GetPosition(), (Vector3{1.0f, 2.0f, 3.0f}));
  // Also on a model node whose model has fewer bones.
  model->AddChild(plain);
  // SetBoneIndex does not check the range as SetEffectBone does, so FollowBone has to cope with
  // 40.
  plain->SetBoneIndex(40);
  plain->FollowBone();
  EXPECT_EQ(*plain->GetPosition(), (Vector3{1.0f, 2.0f, 3.0f}));
  // The same node with a valid bone does move, so the unchanged positions above come from the
  // checks and not from a node that cannot follow.
  plain->SetBoneIndex(2);
  plain->FollowBone();
  EXPECT_EQ(*plain->GetPosition(), BonePosition(*model, 2));
}

}  // namespace
