#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "render/GatorNodeTestSupport.h"

namespace {

using namespace gator_node_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using GatorNodeAnimationTest = GatorNodeFixture;

TEST_F(GatorNodeAnimationTest, SameLoopingClipKeepsRunningOtherwiseItIsReplaced) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  RecordingScript* script = Script(node);
  const auto walk = Clip(MovingClip(2));

  node->SetAnimation(walk, true, false);
  const AnimationInstance* first = node->GetAnimation().Get();
  script->PostMessage(ScriptMessage::kAnimationFinished);

  // Asked again with loop: the same instance runs on, nothing is posted, but an earlier
  // "finished" report is dropped.
  node->SetAnimation(walk, true, false);
  EXPECT_EQ(node->GetAnimation().Get(), first);
  EXPECT_THAT(MessageKinds(script), IsEmpty());

  // Without loop the clip restarts and the script hears that its animation was replaced.
  node->SetAnimation(walk, false, false);
  EXPECT_NE(node->GetAnimation().Get(), first);
  EXPECT_FALSE(node->GetAnimation()->IsLooping());
  EXPECT_THAT(MessageKinds(script), ElementsAre(ScriptMessage::kAnimationReplaced));

  // A second animation reports its own replacement only when one existed.
  script->ClearMessages();
  node->SetSecondAnimation(walk, false, false);
  node->SetSecondAnimation(walk, false, false);
  EXPECT_THAT(MessageKinds(script), ElementsAre(ScriptMessage::kSecondaryAnimationReplaced));
  EXPECT_TRUE(node->GetSecondAnimation()->IsSecondSlot());
}

TEST_F(GatorNodeAnimationTest, ClearingTheAnimationReturnsToTheBindPose) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  Step(node, 0.5f);
  Step(node, 0.5f);
  EXPECT_NE(node->GetPose()[1], Matrix4());

  node->ClearAnimation();
  EXPECT_FALSE(node->GetAnimation());
  ASSERT_EQ(node->GetPose().size(), 2u);
  EXPECT_EQ(node->GetPose()[0], Matrix4());
  EXPECT_EQ(node->GetPose()[1], Matrix4());
  EXPECT_EQ(node->GetAnimationSpeed(), 0.0f);
}

TEST_F(GatorNodeAnimationTest, BlendWithoutTimeActsLikeSetAnimation) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  RecordingScript* script = Script(node);
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  const auto run = Clip(MovingClip(2, 2.0f));

  node->BlendToAnimation(run, 0.0f, true, false);
  EXPECT_EQ(node->GetAnimation()->GetClip(), run);
  EXPECT_FALSE(node->GetSecondAnimation());
  EXPECT_FALSE(node->IsBlending());
  EXPECT_THAT(MessageKinds(script), ElementsAre(ScriptMessage::kAnimationReplaced));

  // Blending to the clip that already loops keeps it.
  const AnimationInstance* running = node->GetAnimation().Get();
  node->BlendToAnimation(run, 0.5f, true, false);
  EXPECT_EQ(node->GetAnimation().Get(), running);
  EXPECT_FALSE(node->IsBlending());
}

TEST_F(GatorNodeAnimationTest, BlendFadesFromTheHeldPoseAndEmptiesTheSecondSlot) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  Step(node, 0.5f);
  Step(node, 0.5f);
  const AnimationInstance* old = node->GetAnimation().Get();
  const float heldTime = old->GetTime();
  const auto samplesBefore = node->GetPrimarySamples();

  const auto run = Clip(MovingClip(2, 2.0f));
  node->BlendToAnimation(run, 0.5f, false, false);
  EXPECT_TRUE(node->IsBlending());
  EXPECT_EQ(node->GetSecondAnimation().Get(), old);
  EXPECT_EQ(old->GetRate(), 0.0f);
  ASSERT_EQ(node->GetSecondSamples().size(), samplesBefore.size());
  EXPECT_EQ(node->GetSecondSamples()[1].translation.x, samplesBefore[1].translation.x);

  // A second blend during the blend only sets the animation.
  const auto jump = Clip(MovingClip(2, 3.0f));
  node->BlendToAnimation(jump, 0.5f, false, false);
  EXPECT_EQ(node->GetAnimation()->GetClip(), jump);
  EXPECT_EQ(node->GetSecondAnimation().Get(), old);

  Step(node, 0.25f);
  EXPECT_TRUE(node->IsBlending());
  EXPECT_FLOAT_EQ(node->GetBlendWeight(), 0.5f);
  EXPECT_EQ(old->GetTime(), heldTime);

  Step(node, 0.25f);
  EXPECT_FALSE(node->IsBlending());
  EXPECT_FALSE(node->GetSecondAnimation());
  EXPECT_EQ(node->GetBlendWeight(), 1.0f);
}

TEST_F(GatorNodeAnimationTest, ModelWithAnotherBoneCountClearsTheClips) {
  const ModelHandle first = Model(ChainModel(2));
  GatorNode* node = MakeModelNode(first);
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  node->SetModel(Model(ChainModel(2)));
  EXPECT_TRUE(node->GetAnimation());

  node->SetSecondAnimation(Clip(MovingClip(3)), true, false);
  node->SetModel(Model(ChainModel(3)));
  EXPECT_FALSE(node->GetAnimation());
  EXPECT_TRUE(node->GetSecondAnimation());

  // The new model takes over at the next pose step.
  EXPECT_EQ(node->GetModel(), first);
  Step(node, 0.1f);
  EXPECT_EQ(node->GetModel()->GetBoneCount(), 3u);
  EXPECT_EQ(node->GetPose().size(), 3u);
}

// Row vectors: a rotation about z by t is rows (c, s, 0), (-s, c, 0), (0, 0, 1).
TEST_F(GatorNodeAnimationTest, TwoBonePoseMatchesAHandComputation) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  const float angle = 0.5f;
  AnimBuilder clip;
  clip.duration = 1.0f;
  clip.tracks.resize(2);
  for (auto& track : clip.tracks) {
    for (auto& s : track.scale) s = AnimBuilder::Channel::Constant(1.0f);
  }
  clip.tracks[0].rotation[2] = AnimBuilder::Channel::Constant(angle);
  clip.tracks[0].translation[0] = AnimBuilder::Channel::Constant(2.0f);
  clip.tracks[1].translation[1] = AnimBuilder::Channel::Constant(1.0f);
  node->SetAnimation(Clip(clip), true, false);
  Step(node, 0.1f);
  Step(node, 0.1f);

  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix4 root;
  root.m[0][0] = c;
  root.m[0][1] = s;
  root.m[1][0] = -s;
  root.m[1][1] = c;
  root.m[3][0] = 2.0f;
  // The child sits one unit up its parent's turned y axis: (0, 1, 0) R + (2, 0, 0).
  Matrix4 child = root;
  child.m[3][0] = 2.0f - s;
  child.m[3][1] = c;
  // Its skinning matrix undoes the bind lift of one unit first: (0, -1, 0) R + child.
  Matrix4 childSkin = root;

  ASSERT_EQ(node->GetPose().size(), 2u);
  ExpectMatrixNear(node->GetPose()[0], root);
  ExpectMatrixNear(node->GetPose()[1], childSkin);

  Matrix4 model;
  EXPECT_TRUE(node->GetBoneMatrix(model, 1));
  ExpectMatrixNear(model, child);
  EXPECT_TRUE(node->GetBoneMatrixByName(model, "BONE1"));
  ExpectMatrixNear(model, child);

  Quaternion rotation;
  Vector3 position;
  EXPECT_TRUE(node->GetBoneTransformByName("bone1", rotation, position));
  EXPECT_NEAR(position.x, 2.0f - s, 1e-5f);
  EXPECT_NEAR(position.y, c, 1e-5f);
  EXPECT_NEAR(rotation.z, std::sin(angle / 2), 1e-5f);

  // Bones the model lacks give the identity and the origin.
  for (int32_t bone : {-1, 2, 1000}) {
    EXPECT_FALSE(node->GetBoneMatrix(model, bone));
    EXPECT_EQ(model, Matrix4());
    EXPECT_FALSE(node->GetBoneTransform(bone, rotation, position));
    EXPECT_EQ(position, Vector3());
  }
  EXPECT_FALSE(node->GetBoneMatrixByName(model, "tail"));
  EXPECT_FALSE(node->GetBoneTransformByName("tail", rotation, position));
}

TEST_F(GatorNodeAnimationTest, UnseenNodePosesOnlyItsFirstBones) {
  GatorNode* node = MakeModelNode(Model(ChainModel(3)));
  node->SetRadius(0.25f);
  node->SetHeight(0.0f);  // bounding radius 0.25: cubes of half size 0.5
  node->SetSkipAnimationWhenUnseen(2);
  node->SetAnimation(Clip(MovingClip(3)), true, false);
  node->SetLastDrawnFrame(1);
  Step(node, 0.25f);  // frame 1: the first reading
  Step(node, 0.25f);  // frame 2
  Step(node, 0.25f);  // frame 3: still seen recently
  const Matrix4 seenBone2 = node->GetPose()[2];
  EXPECT_NE(seenBone2, Matrix4());

  Step(node, 0.25f);  // frame 4: three frames undrawn
  EXPECT_EQ(node->GetPose()[2], seenBone2);
  const Matrix4 bone0 = node->GetPose()[0];
  const Matrix4 bone1 = node->GetPose()[1];
  // Track 0 moves one unit a second, track 1 two: after 0.75 s bone 0 is at 0.75.
  EXPECT_NEAR(bone0.m[3][0], 0.75f, 1e-5f);

  const BoundingBox bounds = node->GetBounds();
  EXPECT_NEAR(bounds.min.x, std::min(bone0.m[3][0], bone1.m[3][0]) - 0.5f, 1e-5f);
  EXPECT_NEAR(bounds.max.x, std::max(bone0.m[3][0], bone1.m[3][0]) + 0.5f, 1e-5f);
  EXPECT_NEAR(bounds.min.y, std::min(bone0.m[3][1], bone1.m[3][1]) - 0.5f, 1e-5f);
  EXPECT_NEAR(bounds.max.y, std::max(bone0.m[3][1], bone1.m[3][1]) + 0.5f, 1e-5f);

  // Drawn again: every bone is posed and the bounds come from the bone boxes.
  node->SetLastDrawnFrame(nodeClock.frame + 1);
  Step(node, 0.25f);
  EXPECT_NE(node->GetPose()[2], seenBone2);
  // Each bone box (a unit cube about the bone) is carried by its pose matrix; the bounds
  // hold a cube of half the box diagonal about each.
  const float r = std::sqrt(3.0f) / 2.0f;
  BoundingBox expected;
  for (int i = 0; i < 3; ++i) {
    const Vector3 c = node->GetPose()[static_cast<size_t>(i)].TransformPoint(Vector3(0.0f, float(i), 0.0f));
    expected.AddPoint(Vector3(c.x - r, c.y - r, c.z - r));
    expected.AddPoint(Vector3(c.x + r, c.y + r, c.z + r));
  }
  EXPECT_NEAR(node->GetBounds().max.x, expected.max.x, 1e-4f);
  EXPECT_NEAR(node->GetBounds().min.y, expected.min.y, 1e-4f);
  EXPECT_NEAR(node->GetBounds().max.z, expected.max.z, 1e-4f);
}

TEST_F(GatorNodeAnimationTest, MovingPlatformKeepsThePreviousPose) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  node->SetMovingPlatform(true);
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  Matrix4 previous;
  Step(node, 0.25f);
  EXPECT_TRUE(node->GetPreviousBonePoseMatrix(1, previous));
  Step(node, 0.25f);
  const Matrix4 before = node->GetPose()[1];
  Step(node, 0.25f);
  EXPECT_TRUE(node->GetPreviousBonePoseMatrix(1, previous));
  EXPECT_EQ(previous, before);
  EXPECT_NE(node->GetPose()[1], before);
  EXPECT_FALSE(node->GetPreviousBonePoseMatrix(2, previous));
}

TEST_F(GatorNodeAnimationTest, SecondPassPosesOnlyAfterAChange) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  Step(node, 0.25f);
  Step(node, 0.25f);
  const Matrix4 posed = node->GetPose()[0];

  // The clock moved, but after the scripts a clean pose is left alone.
  animClock.game += 0.25;
  node->Update(1);
  EXPECT_EQ(node->GetPose()[0], posed);

  // A script's new animation is posed in the same frame.
  node->SetAnimation(Clip(MovingClip(2, 8.0f)), true, false);
  node->Update(1);
  EXPECT_NE(node->GetPose()[0], posed);
}

TEST_F(GatorNodeAnimationTest, PreviousTransformIsTheOneCachedLastFrame) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  node->SetPosition(Vector3(1.0f, 0.0f, 0.0f));
  Step(node, 0.1f);
  node->SetPosition(Vector3(3.0f, 0.0f, 0.0f));
  Quaternion rotation;
  Vector3 position;
  node->GetPreviousTransform(rotation, position);
  EXPECT_EQ(position, Vector3(1.0f, 0.0f, 0.0f));

  // Once per game-clock reading: a second late update in the same frame keeps it.
  node->LateUpdate();
  node->GetPreviousTransform(rotation, position);
  EXPECT_EQ(position, Vector3(1.0f, 0.0f, 0.0f));
  Step(node, 0.1f);
  node->GetPreviousTransform(rotation, position);
  EXPECT_EQ(position, Vector3(3.0f, 0.0f, 0.0f));
}

}  // namespace
