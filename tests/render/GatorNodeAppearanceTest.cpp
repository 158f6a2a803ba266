/*
 * Exercises how a model node looks and where it stands: effects on locator bones, texture swaps,
 * UV scrolling, pivot placement, borrowed skeleton poses, and the glow, shadow and second-asset
 * settings. Models come from a builder that a test may adjust before the node loads the result,
 * and the node is then read back through its getters. Setters are checked right after the call,
 * while scrolling, animated poses and the shadow update need Step to move the clocks. Calls the
 * node makes to its surroundings land as strings in services.log, which is matched whole and in
 * order, so an extra or repeated call fails the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/GatorNodeTestSupport.h"
#include "render/models/TextureSwapList.h"

namespace {

using namespace gator_node_test;
using ::testing::ElementsAre;

using GatorNodeAppearanceTest = GatorNodeFixture;

// The suffix is the bone name without a leading "fx_", and the effect is that suffix without its
// trailing digits. Inner underscores stay, so "fx_big_smoke7" gives "big_smoke7" and "big_smoke".
// A name of digits alone, or of the prefix alone, leaves an empty effect.
TEST(GatorNodeLocatorName, SplitsOffThePrefixAndTheDigits) {
  struct Case {
    const char* bone;
    const char* effect;
    const char* suffix;
  };
  for (const Case& c : {Case{"fx_steam02", "steam", "steam02"}, Case{"steam02", "steam", "steam02"},
                        Case{"fx_big_smoke7", "big_smoke", "big_smoke7"}, Case{"fx_12", "", "12"},
                        Case{"fx_", "", ""}}) {
    std::string_view effect;
    std::string_view suffix;
    GatorNode::SplitLocatorName(c.bone, effect, suffix);
    EXPECT_EQ(effect, c.effect) << c.bone;
    EXPECT_EQ(suffix, c.suffix) << c.bone;
  }
}

TEST_F(GatorNodeAppearanceTest, LocatorBonesGetEffectsThatFollowThem) {
  ModelBuilder builder = ChainModel(4, 2);
  builder.bones[2].name = "fx_steam02";
  builder.bones[3].name = "sparks";
  // Built by hand because the name must be set before SetModel: the effects are created in that
  // call and take the node's name as their prefix.
  auto* node = new GatorNode();
  node->SetName("kettle");
  MakeNode("holder")->AddChild(node);
  node->SetModel(Model(builder));

  // Each effect is created and then tied to its bone index before the next locator is handled, in
  // bone order.
  EXPECT_THAT(services.log, ElementsAre("effect steam as kettle_steam02", "kettle_steam02 follows 2",
                                        "effect sparks as kettle_sparks", "kettle_sparks follows 3"));
  ASSERT_EQ(node->GetChildren().size(), 2u);
  for (TorvaSceneNode* child : node->GetChildren()) EXPECT_TRUE(child->TestFlags(GatorNode::kFlagFollowsBone));
}

TEST_F(GatorNodeAppearanceTest, SwapListInstallsChangesAndRemovesInOrder) {
  TextureAsset a("a"), b("b"), c("c"), x("x"), y("y");
  const TextureHandle ha(&a), hb(&b), hc(&c), hx(&x), hy(&y);
  TextureSwapList list;
  list.Set(ha, hx);
  list.Set(hb, hy);
  list.Set(hc, hx);
  // The pairs are now (a, x), (b, y), (c, x). Removing a closes the gap without reordering, and
  // the next Set changes b's replacement in place, leaving (b, x), (c, x).
  list.Set(ha, ha);  // the source as its own replacement removes the swap
  list.Set(hb, hx);
  ASSERT_EQ(list.GetPairs().size(), 2u);
  EXPECT_EQ(list.GetPairs()[0].first, hb);
  EXPECT_EQ(list.GetPairs()[0].second, hx);
  EXPECT_EQ(list.GetPairs()[1].first, hc);
  EXPECT_EQ(list.Resolve(hb), hx);
  EXPECT_EQ(list.Resolve(ha), ha);
  list.Set(hy, TextureHandle());  // not there: nothing changes
  // x is the replacement in both pairs but the source of neither, so this removal finds nothing to
  // take out.
  list.Set(hx, hx);
  EXPECT_EQ(list.GetPairs().size(), 2u);
}

TEST_F(GatorNodeAppearanceTest, NodeSwapListIsMadeAndFreedAsNeeded) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  TextureAsset a("a"), b("b"), x("x");
  const TextureHandle ha(&a), hb(&b), hx(&x);

  // Removing a swap from a node that has no list must not create one.
  node->SetTextureSwap(ha, TextureHandle());
  EXPECT_EQ(node->GetTextureSwaps(), nullptr);

  node->SetTextureSwap(ha, hx);
  ASSERT_NE(node->GetTextureSwaps(), nullptr);
  const TextureSwapList* list = node->GetTextureSwaps();
  // An unknown source leaves the list object itself in place; it goes only when its last pair
  // does, as the removal of a below shows.
  node->SetTextureSwap(hb, TextureHandle());
  EXPECT_EQ(node->GetTextureSwaps(), list);
  EXPECT_EQ(list->GetPairs().size(), 1u);

  node->SetTextureSwap(ha, TextureHandle());
  EXPECT_EQ(node->GetTextureSwaps(), nullptr);
}

TEST_F(GatorNodeAppearanceTest, ScrolledOffsetsStayInsideOneTurn) {
  ModelBuilder builder = ChainModel(2);
  builder.materials[0].uvRates[0] = 0.7f;
  builder.materials[0].uvRates[1] = -0.9f;
  builder.materials[0].uvRates[2] = 2.5f;
  builder.materials[0].uvRates[3] = -3.25f;
  GatorNode* node = MakeModelNode(Model(builder));
  node->SetUVScrollScale(1.0f, 2.0f);
  ASSERT_EQ(node->GetUVOffsets(0).size(), 2u);

  // Offset is rate times scale times seconds, with whole turns dropped and the sign kept. Set 0
  // gets 0.7 * 1 * 0.5 = 0.35 and -0.9 * 2 * 0.5 = -0.9. Set 1 gets 2.5 * 1 * 0.5 = 1.25, kept as
  // 0.25, and -3.25 * 2 * 0.5 = -3.25, kept as -0.25.
  Step(node, 0.5f);
  EXPECT_FLOAT_EQ(node->GetUVOffsets(0)[1][0], 0.35f);
  EXPECT_FLOAT_EQ(node->GetUVOffsets(0)[1][1], -0.9f);
  EXPECT_FLOAT_EQ(node->GetUVOffsets(1)[0][0], 0.25f);
  EXPECT_FLOAT_EQ(node->GetUVOffsets(1)[0][1], -0.25f);
  // 74 seconds in uneven steps: at 0.7 a second the first offset would pass 51 turns if it were
  // not wrapped. Negative rates keep negative remainders, hence the range from -1 to 1.
  for (int frame = 0; frame < 200; ++frame) {
    Step(node, 0.37f);
    for (int set = 0; set < 2; ++set) {
      for (const auto& uv : node->GetUVOffsets(set)) {
        EXPECT_GT(uv[0], -1.0f);
        EXPECT_LT(uv[0], 1.0f);
        EXPECT_GT(uv[1], -1.0f);
        EXPECT_LT(uv[1], 1.0f);
      }
    }
  }
}

TEST_F(GatorNodeAppearanceTest, PivotBonePlacesTheNodeSoTheBoneLandsOnThePoint) {
  GatorNode* node = MakeModelNode(Model(ChainModel(3)));
  node->SetRotation(Quaternion::FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), std::numbers::pi_v<float> / 2));
  // Rotation and pivot come before the placement, because the distance between the node's origin
  // and the point depends on both.
  node->SetPivotBone(2);
  const Vector3 point(5.0f, -1.0f, 3.0f);
  node->SetWorldPosition(point);
  const Vector3 back = node->GetWorldPosition();
  EXPECT_NEAR(back.x, point.x, 1e-5f);
  EXPECT_NEAR(back.y, point.y, 1e-5f);
  EXPECT_NEAR(back.z, point.z, 1e-5f);
  // The bind pose holds bone 2 two units up; a quarter turn about z lays that along x.
  const Vector3 origin = *node->GetPosition();
  // The origin lies two units from x = 5, at 7 or 3 depending on the turn's direction; the
  // absolute value accepts either.
  EXPECT_NEAR(std::fabs(origin.x - point.x), 2.0f, 1e-5f);
  EXPECT_NEAR(origin.y, point.y, 1e-5f);

  node->SetPivotBone(0);
  node->SetWorldPosition(point);
  EXPECT_NEAR(node->GetPosition()->x, point.x, 1e-5f);
  EXPECT_NEAR(node->GetPosition()->y, point.y, 1e-5f);
}

TEST_F(GatorNodeAppearanceTest, SkeletonLinkLendsThePoseOnlyWhileItCan) {
  GatorNode* owner = MakeModelNode(Model(ChainModel(2)));
  owner->SetAnimation(Clip(MovingClip(2)), true, false);
  // The first step only gives the clip its first clock reading; the second moves the pose off the
  // bind pose, so a borrowed pose can be told from the copy's own.
  Step(owner, 0.5f);
  Step(owner, 0.5f);
  GatorNode* copy = MakeModelNode(Model(ChainModel(2)));
  GatorNode* slot = owner;
  // The link holds the address of slot, not the node in it, so assigning slot later redirects the
  // copy without another call. Comparing data pointers shows that the pose is shared rather than
  // copied.
  copy->SetSkeletonLink(&slot);
  EXPECT_EQ(copy->GetSkeletonPose().data(), owner->GetPose().data());
  Matrix4 bone;
  copy->GetBoneMatrix(bone, 1);
  Matrix4 expected;
  owner->GetBoneMatrix(expected, 1);
  EXPECT_EQ(bone, expected);

  // A node of another skeleton cannot lend its pose.
  GatorNode* other = MakeModelNode(Model(ChainModel(3)));
  slot = other;
  EXPECT_EQ(copy->GetSkeletonPose().data(), copy->GetPose().data());

  // A cycle ends at the walk's bound with the node's own pose.
  GatorNode* back = copy;
  slot = owner;
  owner->SetSkeletonLink(&back);
  EXPECT_EQ(copy->GetSkeletonPose().data(), copy->GetPose().data());
  EXPECT_EQ(owner->GetSkeletonPose().data(), owner->GetPose().data());
  owner->SetSkeletonLink(nullptr);

  // A destroyed owner, and one deleted afterwards, lend nothing.
  owner->Destroy();
  // Asked once after Destroy and again after the queued delete has run; the test never resets slot
  // in between, so the fallback cannot depend on the caller clearing it.
  EXPECT_EQ(copy->GetSkeletonPose().data(), copy->GetPose().data());
  owner->QueueIfDead();
  Flush();
  EXPECT_EQ(copy->GetSkeletonPose().data(), copy->GetPose().data());
}

TEST_F(GatorNodeAppearanceTest, AppearanceSettersSetTheirFlagsAndValues) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  EXPECT_TRUE(node->TestFlags(GatorNode::kFlagModelNode));
  EXPECT_TRUE(node->TestFlags(GatorNode::kFlagModelReady));
  EXPECT_EQ(node->GetKind(), TorvaSceneNode::kKindModel);

  TextureAsset t("t");
  node->SetSecondTexture(TextureHandle(&t));
  EXPECT_TRUE(node->TestFlags(GatorNode::kFlagSecondTexture));
  node->SetSecondTexture(TextureHandle());
  EXPECT_FALSE(node->TestFlags(GatorNode::kFlagSecondTexture));

  node->SetOutlineGlow(TextureHandle(), Vector3(1.0f, 0.5f, 0.0f), 0.04f, 0.06f, 2.0f);
  EXPECT_EQ(node->GetDrawMode(), 3);
  // The stored thicknesses are half of those passed in: 0.04 becomes 0.02 and 0.06 becomes 0.03.
  EXPECT_FLOAT_EQ(node->GetGlowMinThickness(), 0.02f);
  EXPECT_FLOAT_EQ(node->GetGlowMaxThickness(), 0.03f);
  EXPECT_TRUE(node->TestFlags(GatorNode::kFlagSortByDistance));

  node->SetSpookyEffect(7, 9, 0x80FF2040u, 0.5f, true);
  ASSERT_NE(node->GetSpookyEffect(), nullptr);
  // The top byte of the colour is dropped: 0x80FF2040 is kept as 0xFF2040.
  EXPECT_EQ(node->GetSpookyEffect()->clearColour, 0xFF2040u);
  EXPECT_EQ(node->GetSpookyEffect()->blendMode, 1);
  EXPECT_EQ(node->GetSpookyEffect()->first, 7);
  // Comparing the masked flags with the mask itself demands both bits, where a plain non-zero test
  // would pass with one.
  EXPECT_TRUE(node->TestFlags(GatorNode::kFlagGhost) && (node->GetFlags() & 0x2010u) == 0x2010u);
  EXPECT_EQ(node->GetParam(0), 127.0f);

  node->SetShadow(true, 0.75f);
  // Repeating the same shadow settings must not make a second shadow: the log below holds a single
  // "shadow 0.75".
  node->SetShadow(true, 0.75f);
  ASSERT_NE(node->GetShadow(), nullptr);
  Step(node, 0.1f);
  node->SetShadow(false, 0.0f);
  EXPECT_EQ(node->GetShadow(), nullptr);
  EXPECT_THAT(services.log, ElementsAre("shadow 0.75", "shadow update -1"));
}

// A second model is the node's one second asset: it drops a second texture and the other way
// round. It stands on the ground point under the placement point, at the placement's scale;
// without a placement, on the ground point itself at its own size.
TEST_F(GatorNodeAppearanceTest, ASecondModelStandsOnTheGroundUnderItsPlacementPoint) {
  GatorNode* node = MakeModelNode(Model(ChainModel(2)));
  const ModelHandle shade = Model(ChainModel(1));
  TextureAsset t("t");
  node->SetSecondTexture(TextureHandle(&t));
  node->SetSecondTexture(shade);
  // Texture and model share one flag, so it stays set when one replaces the other.
  EXPECT_TRUE(node->TestFlags(GatorNode::kFlagSecondTexture));
  EXPECT_FALSE(node->GetSecondTexture());
  EXPECT_EQ(node->GetSecondModel().Get(), shade.Get());

  const Vector3 ground(1.0f, -2.0f, 3.0f);
  Matrix4 world;
  ASSERT_TRUE(node->SecondModelWorld(ground, world));
  EXPECT_EQ(world.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)), ground);
  EXPECT_EQ(world.TransformPoint(Vector3(1.0f, 1.0f, 1.0f)), Vector3(2.0f, -1.0f, 4.0f));

  // Only x and z of the placement count: its height of 9 gives way to the ground's -2. The scale
  // then carries a point one unit along x to 5 + 0.75 = 5.75.
  node->SetSecondPlacement(Vector3(5.0f, 9.0f, -4.0f), Vector3(0.75f, 0.75f, 0.75f));
  ASSERT_TRUE(node->SecondModelWorld(ground, world));
  EXPECT_EQ(world.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)), Vector3(5.0f, -2.0f, -4.0f));
  EXPECT_EQ(world.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)), Vector3(5.75f, -2.0f, -4.0f));

  node->SetSecondTexture(TextureHandle(&t));
  EXPECT_FALSE(node->GetSecondModel());
  EXPECT_FALSE(node->SecondModelWorld(ground, world));
  // An empty model handle empties the whole slot, including the texture set just before.
  node->SetSecondTexture(ModelHandle());
  EXPECT_FALSE(node->TestFlags(GatorNode::kFlagSecondTexture));
  EXPECT_FALSE(node->GetSecondTexture());
}

TEST_F(GatorNodeAppearanceTest, WithoutAModelTheNodeIsEmpty) {
  GatorNode* node = MakeModelNode(ModelHandle());
  // Setting and stepping a clip must work with no bones to pose; the pose simply stays empty.
  node->SetAnimation(Clip(MovingClip(2)), true, false);
  Step(node, 0.1f);
  Step(node, 0.1f);
  EXPECT_TRUE(node->GetPose().empty());
  Matrix4 m;
  EXPECT_FALSE(node->GetBoneMatrix(m, 0));
  EXPECT_EQ(node->GetCollisionBoneCount(), 0u);
  node->SetModel(Model(ChainModel(2)));
  // The first model is taken on at once, with no Step, unlike a replacement model, which waits for
  // the next pose step.
  EXPECT_EQ(node->GetPose().size(), 2u);
  EXPECT_EQ(node->GetMeshVisibility(), std::vector<bool>(2, true));
}

}  // namespace
