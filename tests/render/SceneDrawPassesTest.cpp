// The scene renderer's draw passes on the headless recorder: the state sets, the world-list
// pass and its material cache, the node pass's occlusion decision, the bog chunks' double
// buffered index lists and their billboards.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "SceneDrawPassesTestFixture.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"

namespace {

using SceneDrawPasses::NodeDrawPath;

// The address mode doubles as a label in these tests: Record() finds a zone's record by it, and
// the sampler seen at a draw then tells which record was bound.
constexpr std::uint16_t kWrap = platform::GpuTextureAddress::Wrap;
constexpr std::uint16_t kClamp = platform::GpuTextureAddress::Clamp;

// Applies each state set to the live context and reads back what the context then holds. The alpha
// set goes straight over the opaque one, so it has to switch blending, alpha test and depth writes
// itself.
TEST_F(SceneDrawPassesTest, StateSetsAndTheBillboardReference) {
  RenderContext& c = Context();
  // Opaque drawing cuts out pixels by alpha test instead of blending: with Greater and 0x80, an
  // 8-bit alpha of 128 is dropped and 129 is kept, and kept pixels write depth.
  SceneDrawPasses::ApplyOpaqueStates(c);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaTestEnable), 1u);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaFunc), platform::GpuComparison::Greater);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaRef), 0x80u);
  EXPECT_EQ(c.GetDepthStencilDesc().depthWriteMask, platform::GpuDepthWrite::All);

  // Blended surfaces still read depth but must not write it, or one drawn early would hide another
  // behind it that comes later.
  SceneDrawPasses::ApplyAlphaStates(c);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaBlendEnable), 1u);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaTestEnable), 0u);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateSrcBlend), platform::GpuBlend::SrcAlpha);
  EXPECT_EQ(c.GetRenderState(RenderContext::kStateDestBlend), platform::GpuBlend::InvSrcAlpha);
  EXPECT_EQ(c.GetDepthStencilDesc().depthWriteMask, platform::GpuDepthWrite::Zero);

  // Only a reference of exactly 1 turns depth writes off.
  const struct {
    // Signed here, while the render state is unsigned, hence the cast in the comparison below.
    std::int32_t reference;
    std::uint32_t depthWrites;
  } kCases[] = {{0, platform::GpuDepthWrite::All}, {1, platform::GpuDepthWrite::Zero},
                {2, platform::GpuDepthWrite::All}, {90, platform::GpuDepthWrite::All}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.reference);
    // Starts each case from the opaque set, whose depth mask is All. Otherwise the Zero left by
    // reference 1 could carry over into the case for 2.
    SceneDrawPasses::ApplyOpaqueStates(c);
    SceneDrawPasses::ApplyBillboardStates(c, k.reference);
    EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaRef), static_cast<std::uint32_t>(k.reference));
    EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaBlendEnable), 1u);
    EXPECT_EQ(c.GetRenderState(RenderContext::kStateAlphaTestEnable), 1u);
    EXPECT_EQ(c.GetDepthStencilDesc().depthWriteMask, k.depthWrites);
  }
}

// ChunkUvScroll is a plain function of material and time, so this needs neither device nor
// fixture. The world-list test further down expects the same numbers in the shader registers.
TEST(SceneDrawPasses, UvScrollTakesEachProductModuloOne) {
  Material still("still");
  // A material that is not animated gets zero offsets whatever the time; the fourth component is
  // 16 with or without animation.
  SceneDrawPasses::UvScrollRegisters r = SceneDrawPasses::ChunkUvScroll(&still, 10.5);
  EXPECT_EQ(std::vector<float>(r.t0, r.t0 + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 16.0f}));
  EXPECT_EQ(std::vector<float>(r.t1, r.t1 + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 16.0f}));

  Material moving("moving");
  // Rates and time are short binary fractions, so the products and their remainders are exact in
  // float and can be compared with ==.
  moving.uvAnimated = true;
  moving.uvRate1[0] = 0.25f;
  moving.uvRate1[1] = 1.5f;
  moving.uvRate2[0] = -0.75f;
  moving.uvRate2[1] = 3.0f;
  r = SceneDrawPasses::ChunkUvScroll(&moving, 10.5);
  // 2.625, 15.75, -7.875 and 31.5 keep their fractions (fmod keeps the sign).
  EXPECT_EQ(std::vector<float>(r.t0, r.t0 + 4), (std::vector<float>{0.625f, 0.75f, 0.0f, 16.0f}));
  // The negative rate gives fmod(-7.875, 1) = -0.875, not the wrapped 0.125; the offset may
  // therefore lie anywhere between -1 and 1.
  EXPECT_EQ(std::vector<float>(r.t1, r.t1 + 4), (std::vector<float>{-0.875f, 0.5f, 0.0f, 16.0f}));
}

TEST(SceneDrawPasses, NodeDrawPathTable) {
  constexpr std::uint32_t kOn = SceneRenderer::kDefaultFlags;  // occlusion and particles on
  constexpr std::uint32_t kMeasure = SceneRenderer::kNodeFlagMeasureVolume;
  constexpr std::uint32_t kNever = SceneRenderer::kNodeFlagNoOcclusion;
  // Volume 1. Without the measure flag the volume plays no part, so the rows using this box differ
  // by kind, depth and flags.
  const BoundingBox unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
  const BoundingBox hundred(Vector3(0, 0, 0), Vector3(4, 5, 5));      // 100.0
  const BoundingBox overHundred(Vector3(0, 0, 0), Vector3(4, 5, 5.025f));  // 100.5
  const struct {
    const char* name;
    int32_t kind;
    std::uint32_t nodeFlags;
    BoundingBox box;
    float viewZ;
    std::uint32_t renderFlags;
    NodeDrawPath path;
    // The measure and no-occlusion bits afterwards. Measuring clears the first, and a box above
    // 100 sets the second, which turns the node to direct drawing for good.
    std::uint32_t flagsAfter;
  } kCases[] = {
      {"depth 10 exactly", TorvaSceneNode::kKindModel, 0, unit, 10.0f, kOn, NodeDrawPath::kDirect, 0},
      {"beyond 10", TorvaSceneNode::kKindModel, 0, unit, 10.001f, kOn, NodeDrawPath::kOcclusion, 0},
      {"occlusion off", TorvaSceneNode::kKindModel, 0, unit, 50.0f, kOn & ~SceneRenderer::kFlagOcclusion,
       NodeDrawPath::kDirect, 0},
      {"volume 100 keeps testing", TorvaSceneNode::kKindEffect, kMeasure, hundred, 50.0f, kOn,
       NodeDrawPath::kOcclusion, 0},
      {"volume 100.5 stops", TorvaSceneNode::kKindEffect, kMeasure, overHundred, 50.0f, kOn, NodeDrawPath::kDirect,
       kNever},
      {"never tested", TorvaSceneNode::kKindModel, kNever, unit, 50.0f, kOn, NodeDrawPath::kDirect, kNever},
      {"particles shown", TorvaSceneNode::kKindParticle, 0, unit, 50.0f, kOn, NodeDrawPath::kDirect, 0},
      {"particles hidden", TorvaSceneNode::kKindParticle, 0, unit, 50.0f, kOn & ~SceneRenderer::kFlagParticles,
       NodeDrawPath::kSkip, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    CountedNode node(k.kind, k.box);
    // Rows with no flags leave the node as constructed.
    if (k.nodeFlags != 0) node.SetFlags(k.nodeFlags, true, false);
    EXPECT_EQ(SceneDrawPasses::ChooseNodeDrawPath(node, k.viewZ, k.renderFlags), k.path);
    // Masked to the two bits the decision may change, so other flags a node starts with do not
    // matter.
    EXPECT_EQ(node.GetFlags() & (kMeasure | kNever), k.flagsAfter);
    // The volume is measured once: the decision stays the same later.
    EXPECT_EQ(SceneDrawPasses::ChooseNodeDrawPath(node, k.viewZ, k.renderFlags), k.path);
  }
}

// The number of indices copied is the smallest of three limits: the capacity passed in, the list's
// length and what the buffer really holds.
TEST_F(SceneDrawPassesTest, IndexListIsClampedToItsBuffer) {
  // Eight 16-bit indices, hence the 16 bytes checked below.
  std::unique_ptr<platform::GpuBuffer> buffer = renderer_->CreateIndexBuffer(8, nullptr, true);
  ASSERT_NE(buffer, nullptr);
  // A view of the headless buffer's own memory, which lets the test fill it beforehand and read
  // back the upload without a GPU copy.
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(buffer.get());
  ASSERT_EQ(bytes.size(), 16u);
  // Longer than the buffer on purpose: copying all 12 entries would need 24 bytes where there are
  // 16.
  std::vector<std::uint16_t> list(12);
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = static_cast<std::uint16_t>(100 + i);
  platform::GpuDeviceContext& device = *Context().GetDeviceContext();

  const struct {
    // Stated by the caller and not trusted alone: a capacity of 64 still copies 8, because the
    // buffer ends there. In the other rows the capacity, the list length and an empty list set the
    // count.
    std::uint32_t capacity;
    std::size_t listLength;
    std::uint32_t copied;
  } kCases[] = {{6, 12, 6}, {64, 12, 8}, {8, 5, 5}, {8, 0, 0}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.capacity);
    // Wipes the previous case's indices. Without this, the 100 to 107 left by the second case
    // would satisfy the third even if nothing were copied.
    std::memset(bytes.data(), 0xEE, bytes.size());
    const std::span<const std::uint16_t> indices(list.data(), k.listLength);
    EXPECT_EQ(SceneDrawPasses::UploadIndexList(device, *buffer, k.capacity, indices), k.copied);
    // Copied out with memcpy because the bytes may not be read as 16-bit values in place.
    std::vector<std::uint16_t> held(8);
    std::memcpy(held.data(), bytes.data(), 16);
    for (std::uint32_t i = 0; i < k.copied; ++i) EXPECT_EQ(held[i], 100 + i);
  }
}

// The list mixes two chunks with a node. The world pass must draw the chunks in the direction it
// is given, pick each one's instance data by start index and pass over the node.
TEST_F(SceneDrawPassesTest, WorldListDrawsEachChunkAsOneInstanceOfItsRecord) {
  FldBuilder builder;
  builder.root = StripRecord(10, Box(-10.0f, 0.0f, 10.0f, 10.0f));
  builder.root.children.push_back(StripRecord(11, Box(-10.0f, 0.0f, 10.0f, 10.0f), {0, 1, 2, 3, 0}));
  ZoneNode& zone = MakeZone(1, builder);
  ASSERT_EQ(zone.GetMaterials().size(), 2u);
  const ZoneRecord& first = Record(zone, 0, kWrap);
  const ZoneRecord& second = Record(zone, 1, kWrap);
  CountedNode& node = Node(TorvaSceneNode::kKindModel, Vector3(0, 0, 5), BoundingBox(Vector3(0, 0, 0), Vector3(1, 1, 1)));
  // Instance numbers 7 and 3 differ from the list positions 0 and 2, so a draw that used the
  // position as its start instance would show up.
  RenderItemList list{ChunkItem(zone, first, 7), NodeItem(node), ChunkItem(zone, second, 3)};

  const struct {
    int pass;
    std::uint32_t flags;
    // -1 marks a row where the flags suppress the pass and no shader is checked.
    int pixelShader;
    std::vector<std::uint32_t> instances;  // in draw order
  } kCases[] = {
      {0, SceneRenderer::kDefaultFlags, kPixelShaderWorldAlphaTest, {7, 3}},
      {1, SceneRenderer::kDefaultFlags, kPixelShaderWorld, {3, 7}},
      {0, SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagOpaqueWorld, -1, {}},
      {1, SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagAlphaWorld, -1, {}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(::testing::Message() << "pass " << k.pass << " flags " << std::hex << k.flags);
    scene_->SetRenderFlags(k.flags);
    Device().ClearRecords();
    if (k.pass == 0) {
      // Start, end and step: the end is exclusive, so this visits items 0, 1 and 2.
      scene_->RenderWorldList(0, list, 0, 3, 1);
    } else {
      // The same list walked backwards, from item 2 down to 0 with -1 as the exclusive end, which
      // gives instance 3 before 7.
      scene_->RenderWorldList(1, list, 2, -1, -1);
    }
    const std::vector<platform::HeadlessDrawRecord> draws = Draws(platform::HeadlessCall::DrawIndexedInstanced);
    // No draws of another type slipped in, such as one for the node item.
    EXPECT_TRUE(Device().GetDraws().size() == draws.size());
    ASSERT_EQ(draws.size(), k.instances.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
      const platform::HeadlessDrawRecord& draw = draws[i];
      // Takes the record from the draw itself. A wrong start instance falls to the second record
      // here and is caught by the next comparison.
      const ZoneRecord& record = draw.startInstance == 7 ? first : second;
      EXPECT_EQ(draw.startInstance, k.instances[i]);
      EXPECT_EQ(draw.instanceCount, 1u);
      EXPECT_EQ(draw.count, record.indexCount);
      EXPECT_EQ(draw.start, 0u);
      EXPECT_EQ(draw.state->topology, platform::GpuTopology::TriangleStrip);
      EXPECT_EQ(draw.state->vertexBuffers[0], record.vertexBuffer.get());
      EXPECT_EQ(draw.state->vertexStrides[0], 76u);
      EXPECT_EQ(draw.state->indexBuffer, record.indexBuffer.get());
      // Slot 1 carries the per-instance data. At 36 bytes each, start instance 7 reads from byte
      // 252 of the shared chunk buffer.
      EXPECT_EQ(draw.state->vertexBuffers[1], scene_->GetInstanceData().GetChunkBuffer());
      EXPECT_EQ(draw.state->vertexStrides[1], 36u);
      EXPECT_EQ(draw.state->depthStencilState->GetDesc().depthWriteMask,
                k.pass == 0 ? platform::GpuDepthWrite::All : platform::GpuDepthWrite::Zero);
    }
    // When nothing is drawn, the context still holds what an earlier row bound, so there is
    // nothing to compare.
    if (k.pixelShader >= 0) {
      EXPECT_EQ(Context().GetBoundTechnique(), kTechniqueWorld);
      EXPECT_EQ(Context().GetBoundPixelShader(), k.pixelShader);
    }
  }
  EXPECT_EQ(node.renders, 0);  // node items belong to the node pass
}

// Binding is skipped while zone and local material index stay the same. Records that share both
// but differ in address mode make the skipped bind visible.
TEST_F(SceneDrawPassesTest, MaterialIsBoundOnceForConsecutiveItemsOfOneZoneAndIndex) {
  Material& moving = CachedMaterial(10, false);
  moving.uvAnimated = true;
  moving.uvRate1[0] = 0.25f;
  moving.uvRate1[1] = 1.5f;
  moving.uvRate2[0] = -0.75f;
  moving.uvRate2[1] = 3.0f;
  CachedMaterial(11, false);
  // The time used in the scroll test above, so the registers at the end must hold the same
  // fractions.
  engine_->GetInputManager()->gameTime = 10.5;

  // Zone 1: material 10 wrapped and clamped, material 11 clamped; zone 2: material 10 clamped.
  const BoundingBox box = Box(-10.0f, 0.0f, 10.0f, 10.0f);
  // Material 10 becomes local index 0 and material 11 index 1. The two strips of material 10 stay
  // separate records because their address modes differ.
  FldBuilder one;
  one.root = StripRecord(10, box);
  one.root.children.push_back(StripRecord(10, box));
  one.root.children.back().addressU = kClamp;
  one.root.children.push_back(StripRecord(11, box));
  one.root.children.back().addressU = kClamp;
  ZoneNode& zone1 = MakeZone(1, one);
  FldBuilder two;
  two.root = StripRecord(10, box);
  // Zone 2's material is also local index 0, so comparing the index without the zone would wrongly
  // take it for the one already bound.
  two.root.addressU = kClamp;
  ZoneNode& zone2 = MakeZone(2, two);
  const RenderItem a = ChunkItem(zone1, Record(zone1, 0, kWrap));
  // In the first row this record's clamp mode never reaches the sampler: its draw still shows the
  // wrap mode bound for the item before.
  const RenderItem sameMaterialSameZone = ChunkItem(zone1, Record(zone1, 0, kClamp));
  const RenderItem otherMaterial = ChunkItem(zone1, Record(zone1, 1, kClamp));
  const RenderItem otherZone = ChunkItem(zone2, Record(zone2, 0, kClamp));

  // Sampler 0's address mode at each draw shows which record bound the material last.
  const struct {
    const char* name;
    RenderItemList list;
    std::vector<std::uint32_t> addressAtDraws;
  } kCases[] = {
      {"same pair", {a, sameMaterialSameZone}, {kWrap, kWrap}},
      {"other material", {a, otherMaterial}, {kWrap, kClamp}},
      {"other zone", {a, otherZone}, {kWrap, kClamp}},
      {"pair again after another", {a, otherMaterial, sameMaterialSameZone}, {kWrap, kClamp, kClamp}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    RenderItemList list = k.list;
    Device().ClearRecords();
    scene_->RenderWorldList(0, list, 0, static_cast<int>(list.size()), 1);
    const std::vector<platform::HeadlessDrawRecord> draws = Draws(platform::HeadlessCall::DrawIndexedInstanced);
    ASSERT_EQ(draws.size(), k.addressAtDraws.size());
    for (std::size_t i = 0; i < draws.size(); ++i) {
      // Read from the state recorded with each draw, not from the context, which by now shows just
      // the last binding.
      const platform::GpuSamplerState* sampler = draws[i].state->Stage(platform::GpuShaderStage::Pixel).samplers[0];
      ASSERT_NE(sampler, nullptr);
      EXPECT_EQ(sampler->GetDesc().addressU, k.addressAtDraws[i]) << i;
    }
  }

  // The cache lives for one call: the next call binds its first item again.
  RenderItemList first{a};
  // Same zone and index as the call before but clamped. A cache that outlived the call would leave
  // the sampler on wrap.
  RenderItemList again{sameMaterialSameZone};
  scene_->RenderWorldList(0, first, 0, 1, 1);
  Device().ClearRecords();
  scene_->RenderWorldList(0, again, 0, 1, 1);
  ASSERT_EQ(Draws(platform::HeadlessCall::DrawIndexedInstanced).size(), 1u);
  EXPECT_EQ(Context().GetSamplerSlot(0).desc.addressU, kClamp);

  // The animated material's scroll registers.
  RenderItemList animated{a};
  scene_->RenderWorldList(0, animated, 0, 1, 1);
  // Registers 16 and 17 receive the t0 and t1 of ChunkUvScroll.
  EXPECT_EQ(Register(kVSConst, 16), (std::array<float, 4>{0.625f, 0.75f, 0.0f, 16.0f}));
  EXPECT_EQ(Register(kVSConst, 17), (std::array<float, 4>{-0.875f, 0.5f, 0.0f, 16.0f}));
  // Drawn after the animated material, so the still one must write its zero offsets too; leaving
  // the registers alone would keep 0.625 and the rest.
  RenderItemList still{otherMaterial};
  scene_->RenderWorldList(0, still, 0, 1, 1);
  EXPECT_EQ(Register(kVSConst, 16), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 16.0f}));
  EXPECT_EQ(Register(kVSConst, 17), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 16.0f}));
}

// Each node must be drawn once per pass by either path; an occlusion record in its query slot
// shows that the predicate path was taken.
TEST_F(SceneDrawPassesTest, NodePassUsesAPredicateOnlyBeyondTenUnits) {
  const BoundingBox box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
  CountedNode& atTen = Node(TorvaSceneNode::kKindModel, Vector3(0, 0, 10.0f), box);
  CountedNode& beyond = Node(TorvaSceneNode::kKindModel, Vector3(0, 0, 20.0f), box);
  CountedNode& particles = Node(TorvaSceneNode::kKindParticle, Vector3(0, 0, 30.0f), box);
  // The view is the identity, so a node's z is its depth. The exact 10 matters because the test
  // sits right on the limit.
  ASSERT_EQ(scene_->GetViewMatrix().TransformPoint(Vector3(0, 0, 10.0f)).z, 10.0f);
  RenderItemList list{NodeItem(atTen), NodeItem(beyond), NodeItem(particles)};

  // The second round shows that the far node's record is used again and not replaced.
  for (int frame = 0; frame < 2; ++frame) {
    scene_->RenderNodes(0, list, 0, 3, 1);
    EXPECT_EQ(atTen.renders, frame + 1);
    EXPECT_EQ(beyond.renders, frame + 1);
    EXPECT_EQ(particles.renders, frame + 1);
    EXPECT_EQ(atTen.GetOcclusionQuery(0), nullptr);
    EXPECT_EQ(particles.GetOcclusionQuery(0), nullptr);
    // The far node keeps the one predicate record it got on first use.
    auto* record = static_cast<OcclusionPredicateRecord*>(beyond.GetOcclusionQuery(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, OcclusionPredicateRecord::kUsed);
  }
  // One query over both rounds: a single node needed one, and it got no second.
  EXPECT_EQ(Device().GetStats().Created(platform::HeadlessObjectKind::Query), 1u);

  // Without the opaque-node flag the pass draws nothing.
  scene_->SetRenderFlags(SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagOpaqueNodes);
  scene_->RenderNodes(0, list, 0, 3, 1);
  // Still the count from the two rounds above.
  EXPECT_EQ(atTen.renders, 2);
}

// A node whose draw runs a node pass of its own through the same renderer, as a capture does.
class NestingNode : public CountedNode {
 public:
  NestingNode(SceneRenderer& scene, RenderItemList& inner)
      : CountedNode(TorvaSceneNode::kKindEffect, BoundingBox(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f))),
        scene_(scene),
        inner_(inner) {}
  // Counts itself, then starts the inner pass while the outer one is still in its loop, so state
  // the renderer keeps per pass is in use twice.
  void Render(const Matrix4& world) override {
    CountedNode::Render(world);
    scene_.RenderNodes(0, inner_, 0, static_cast<int>(inner_.size()), 1);
  }

 private:
  // Both are borrowed and must outlive the node; the list is read at draw time.
  SceneRenderer& scene_;
  RenderItemList& inner_;
};

// The frame number comes from the root given to SetView. Nodes of the outer and the nested pass
// must all carry it afterwards.
TEST_F(SceneDrawPassesTest, NodePassStampsEveryNodeItDrewAlsoWhenADrawRunsAPassOfItsOwn) {
  std::unique_ptr<RootNode> root(RootNode::Create());
  root->SetLastDrawnFrame(9);
  scene_->SetView(&camera_, root.get());
  const BoundingBox box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
  // All depths here are below 10, so every node draws directly and no predicate is involved.
  CountedNode& first = Node(TorvaSceneNode::kKindEffect, Vector3(0, 0, 3.0f), box);
  CountedNode& inside = Node(TorvaSceneNode::kKindEffect, Vector3(0, 0, 4.0f), box);
  CountedNode& last = Node(TorvaSceneNode::kKindEffect, Vector3(0, 0, 6.0f), box);
  // This node is in no other list; it can be drawn only through the nesting node.
  RenderItemList inner{NodeItem(inside)};
  NestingNode nesting(*scene_, inner);
  *nesting.GetPosition() = Vector3(0, 0, 5.0f);
  RenderItemList outer{NodeItem(first), NodeItem(nesting), NodeItem(last)};

  scene_->RenderNodes(0, outer, 0, 3, 1);
  const CountedNode* const drawn[] = {&first, &nesting, &inside, &last};
  for (const CountedNode* node : drawn) {
    // The last node proves that the outer pass carries on with its own list after the nested pass
    // returns, and no node is drawn twice.
    EXPECT_EQ(node->renders, 1);
    EXPECT_EQ(node->GetLastDrawnFrame(), 9u);
  }
}

// Three quads at depths 5, 1 and 3 in one chunk.
BogBuilder ThreeQuads() {
  BogBuilder bog;
  BogBuilder::Chunk& chunk = bog.AddChunk();
  // The depths are out of order, so neither sorting direction matches the order of building. The x
  // positions keep the quads apart.
  for (const auto& [x, z] : {std::pair{0.0f, 5.0f}, std::pair{2.0f, 1.0f}, std::pair{4.0f, 3.0f}}) {
    const Vector3 corners[4] = {{x, 0.0f, z}, {x + 1.0f, 0.0f, z}, {x + 1.0f, 1.0f, z}, {x, 1.0f, z}};
    chunk.AddQuad(corners, 0);
  }
  return bog;
}

// The expected index order for a view, taken from the chunk's own sort and flattened to three
// indices per triangle. It goes into a local list and leaves the index buffers alone.
std::vector<std::uint16_t> OrderFor(const BogChunk& chunk, const Matrix4& view) {
  std::vector<BogDrawEntry> list;
  chunk.BuildVisibleList(view, list);
  std::vector<std::uint16_t> out;
  for (const BogDrawEntry& entry : list) out.insert(out.end(), entry.indices, entry.indices + 3);
  return out;
}

std::vector<std::uint16_t> BufferIndices(platform::GpuBuffer* buffer, std::size_t count) {
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(buffer);
  std::vector<std::uint16_t> out(count);
  // A buffer that is too short yields zeros instead of a read past its end, and the comparison
  // then fails.
  if (bytes.size() >= count * 2) std::memcpy(out.data(), bytes.data(), count * 2);
  return out;
}

Matrix4 DepthReversed() {
  Matrix4 view;
  // Depths 5, 1 and 3 become -5, -1 and -3, so the same sort returns the opposite order.
  view.m[2][2] = -1.0f;
  return view;
}

// Sorting for the next frame goes into one index buffer while the other is drawn. The drawn order
// thus lags the view by one frame, except in the first, which has no earlier sort to use.
TEST_F(SceneDrawPassesTest, BogChunkDrawsLastFramesOrderFromTheOtherIndexBuffer) {
  BogBuilder bog = ThreeQuads();
  ZoneNode& zone = ChunkZone(bog);
  BogChunk& chunk = *zone.GetChunks()[0];
  // Filled once by hand; the frames below all draw from this list.
  ListChunks(zone);
  ASSERT_EQ(scene_->GetBogChunkList().size(), 1u);
  const std::vector<std::uint16_t> nearFirst = OrderFor(chunk, Matrix4());
  const std::vector<std::uint16_t> farFirst = OrderFor(chunk, DepthReversed());
  // With equal orders, the frames could not tell a late order from a current one.
  ASSERT_NE(nearFirst, farFirst);

  // Frame views and what each frame draws: the first frame's own order, then always the
  // order sorted during the frame before.
  const struct {
    Matrix4 view;
    // The buffers alternate, so this is the frame number modulo 2. Frame 3, for example, looks
    // with the plain view but draws from buffer 1 the reversed order sorted in frame 2.
    int buffer;
    const std::vector<std::uint16_t>* drawn;
  } kFrames[] = {{Matrix4(), 0, &nearFirst}, {DepthReversed(), 1, &nearFirst}, {DepthReversed(), 0, &farFirst},
                 {Matrix4(), 1, &farFirst}, {Matrix4(), 0, &nearFirst}};
  for (std::size_t f = 0; f < std::size(kFrames); ++f) {
    SCOPED_TRACE(f);
    Context().viewMatrix = kFrames[f].view;
    Device().ClearRecords();
    scene_->RenderBogChunkPass();
    const std::vector<platform::HeadlessDrawRecord> draws = Draws(platform::HeadlessCall::DrawIndexed);
    ASSERT_EQ(draws.size(), 1u);
    // Three quads of two triangles with three indices each.
    EXPECT_EQ(draws[0].count, 18u);
    EXPECT_EQ(draws[0].state->indexBuffer, chunk.GetIndexBuffer(kFrames[f].buffer));
    EXPECT_EQ(draws[0].state->vertexBuffers[0], chunk.GetVertexBuffer());
    EXPECT_EQ(draws[0].state->vertexStrides[0], 64u);
    EXPECT_EQ(draws[0].state->topology, platform::GpuTopology::TriangleList);
    // Read after the inline job has finished. In frame 1 that job has just sorted the other way,
    // so writing to the buffer being drawn would show here.
    EXPECT_EQ(BufferIndices(chunk.GetIndexBuffer(kFrames[f].buffer), 18), *kFrames[f].drawn);
    // Without workers the next frame's job ran at once: the next frame finds it done.
    EXPECT_FALSE(chunk.IsJobQueued());
    EXPECT_TRUE(chunk.GetJob()->IsDone());
  }
  EXPECT_EQ(Context().GetBoundTechnique(), kTechniqueBog);
  EXPECT_EQ(Context().GetBoundPixelShader(), kPixelShaderBog);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);

  // Without the bog flag nothing is drawn.
  scene_->SetRenderFlags(SceneRenderer::kDefaultFlags & ~SceneRenderer::kFlagBog);
  Device().ClearRecords();
  scene_->RenderBogChunkPass();
  EXPECT_TRUE(Device().GetDraws().empty());
}

// A chunk with billboards takes two steps: the bog pass moves it to the billboard list without
// drawing, then the billboard pass draws one point per billboard with its own texture.
TEST_F(SceneDrawPassesTest, BillboardsDrawOnePointEachWithoutDepthAtReferenceOne) {
  // Two materials with a texture each, so the draws can be told apart by the view they bind.
  TexturedMaterial(21);
  TexturedMaterial(22);
  BogBuilder bog;
  BogBuilder::Chunk& built = bog.AddChunk();
  const Vector3 left[4] = {{0, 0, 4}, {1, 0, 4}, {1, 1, 4}, {0, 1, 4}};
  const Vector3 right[4] = {{2, 0, 4}, {3, 0, 4}, {3, 1, 4}, {2, 1, 4}};
  built.AddBillboard({0.5f, 0.5f, 4.0f}, left, 21);
  built.AddBillboard({2.5f, 0.5f, 4.0f}, right, 22);
  ZoneNode& zone = ChunkZone(bog);
  BogChunk& chunk = *zone.GetChunks()[0];
  ASSERT_EQ(chunk.GetBillboardCount(), 2u);
  ASSERT_NE(chunk.GetBillboardBuffer(), nullptr);
  ListChunks(zone);
  // Depth writes go off at a reference of exactly 1, and the depth check below relies on that
  // default.
  ASSERT_EQ(GetWorldSettings().billboardAlphaRef, 1);

  Device().ClearRecords();
  // Must run before the billboard pass, since it fills the list that pass reads.
  scene_->RenderBogChunkPass();
  EXPECT_TRUE(Device().GetDraws().empty());  // a chunk with billboards goes to the billboard pass
  ASSERT_EQ(scene_->GetBillboardChunkList().size(), 1u);
  scene_->RenderBogBillboardPass();

  // The chunk's textures by slot; each primitive names its slot, so the check below does not
  // assume that slot and billboard number agree.
  const std::vector<TextureHandle>& textures = zone.GetChunkTextures(0);
  ASSERT_EQ(textures.size(), 2u);
  const std::vector<platform::HeadlessDrawRecord> draws = Draws(platform::HeadlessCall::Draw);
  ASSERT_EQ(draws.size(), 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const platform::HeadlessBoundState& state = *draws[i].state;
    EXPECT_EQ(draws[i].count, 1u);
    EXPECT_EQ(draws[i].start, i);  // billboard i's record
    EXPECT_EQ(state.topology, platform::GpuTopology::PointList);
    EXPECT_EQ(state.vertexBuffers[0], chunk.GetBillboardBuffer());
    EXPECT_EQ(state.vertexStrides[0], 48u);
    EXPECT_NE(state.geometryShader, nullptr);
    EXPECT_EQ(state.Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
              GetTextureView(textures[chunk.GetPrimitives()[i].textureSlot].Get()));
    EXPECT_EQ(state.depthStencilState->GetDesc().depthWriteMask, platform::GpuDepthWrite::Zero);
    EXPECT_TRUE(state.blendState->GetDesc().renderTarget[0].blendEnable);
  }
  EXPECT_NE(draws[0].state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
            draws[1].state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0]);
  // Afterwards: no geometry shader, depth writes and blending back to the usual.
  EXPECT_EQ(Context().GetGeometryShader(), RenderContext::kNoShader);
  // Later passes rely on these states, so the pass has to put them back itself.
  EXPECT_EQ(Context().GetDepthStencilDesc().depthWriteMask, platform::GpuDepthWrite::All);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(Context().GetCullMode(), RenderContext::kCullCounterClockwise);
}

}  // namespace
