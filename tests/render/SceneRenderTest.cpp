/*
 * Draws scenes of probe nodes through the engine's scene manager and checks which nodes are drawn,
 * in what order and under what render state. A probe sends no geometry; its Render appends an
 * entry to the log behind the global g_log, which the fixture sets before a test and clears after
 * it. The scene draws loaded models while it walks the tree and puts other nodes into a global
 * render list, drawn from the largest sort key down. Some tests call the key computation, the
 * collecting or the list drawing directly, and the overlay has its own entry point.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "EngineRendererFixture.h"
#include "foundation/math/Frustum.h"
#include "foundation/math/Matrix4.h"
#include "platform/HeadlessGpu.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/SceneRenderList.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaCamera.h"
#include "render/GatorModelTestSupport.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

// What a node saw of the render state when it was drawn.
struct DrawEntry {
  const TorvaSceneNode* node = nullptr;
  Matrix4 world;
  uint32_t blendEnable = 0;
  uint32_t blendFactor = 0;
  uint32_t fillMode = 0;
  bool throughList = false;
  bool cameraInside = true;
  TorvaCamera* activeCamera = nullptr;
  bool depthTest = true;
};

// Points at the running fixture's log_ and is null outside a test. The probes write through it
// unchecked, so they may only be drawn between SetUp and TearDown.
std::vector<DrawEntry>* g_log = nullptr;

DrawEntry Observe(const TorvaSceneNode* node, const Matrix4& world) {
  const RenderContext& context = *GetRenderContext();
  DrawEntry entry;
  entry.node = node;
  entry.world = world;
  entry.blendEnable = context.GetRenderState(RenderContext::kStateAlphaBlendEnable);
  entry.blendFactor = context.GetRenderState(RenderContext::kStateBlendFactor);
  entry.fillMode = static_cast<uint32_t>(context.GetFillMode());
  const RenderRecord* record = GetDrawingRecord();
  entry.throughList = record != nullptr;
  if (record != nullptr) entry.cameraInside = record->cameraInside;
  entry.activeCamera = TorvaEngine::Instance()->GetActiveCamera();
  entry.depthTest = context.GetDepthStencilDesc().depthEnable;
  return entry;
}

// A node with a unit box that notes each draw.
class ProbeNode : public TorvaSceneNode {
 public:
  // The box reaches one unit to each side, so a probe at z = 10 spans 9 to 11 along the view. The
  // sort key and camera-inside tests count on this size.
  explicit ProbeNode(int32_t kind = kKindPlain, const Vector3& at = Vector3(0.0f, 0.0f, 10.0f)) : TorvaSceneNode(kind) {
    SetPosition(at);
    SetBounds(BoundingBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
  }
  void Render(const Matrix4& world) override { g_log->push_back(Observe(this, world)); }
};

// A probe that is a GatorNode, so that the state of its model decides whether it is drawn during
// the walk or through the list; its own Render still only logs.
class ProbeModel : public GatorNode {
 public:
  explicit ProbeModel(const ModelHandle& model) : GatorNode(model) { SetPosition(Vector3(0.0f, 0.0f, 10.0f)); }
  void Render(const Matrix4& world) override { g_log->push_back(Observe(this, world)); }
};

ModelBuilder SceneBoxModel() {
  return model_test::OneStripModel({Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(2, 0, 0)}, Vector3(-1.0f, -1.0f, -1.0f),
                                   Vector3(1.0f, 1.0f, 1.0f));
}

// The engine's scene drawn through a camera at the origin looking down +z.
class SceneRender : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    InstallSceneRender();
    engine_->SetActiveCamera(&camera_);
    g_log = &log_;
  }

  void TearDown() override {
    g_log = nullptr;
    engine_->SetActiveCamera(nullptr);
    EngineRendererTest::TearDown();
  }

  SceneManager& Scene() { return *engine_->GetSceneManager(); }
  RootNode& Root() { return *Scene().GetRoot(); }

  std::vector<const TorvaSceneNode*> Drawn() const {
    std::vector<const TorvaSceneNode*> nodes;
    for (const DrawEntry& entry : log_) nodes.push_back(entry.node);
    return nodes;
  }

  RenderCollectContext Context() const {
    RenderCollectContext context;
    context.camera = Vector3();
    context.cameraForward = Vector3(0.0f, 0.0f, 1.0f);
    return context;
  }

  TorvaEngine* engine_ = nullptr;
  TorvaCamera camera_;
  std::vector<DrawEntry> log_;
};

// A node that is hidden or out of view is skipped itself, but the walk still goes on to its
// children. Of the six probes four are drawn: both children, the one marked as never culled and
// the one without bounds, which gives culling nothing to test.
TEST_F(SceneRender, HiddenAndCulledNodesStillHaveTheirChildrenDrawn) {
  ProbeNode hidden;
  ProbeNode childOfHidden(TorvaSceneNode::kKindPlain, Vector3(1.0f, 0.0f, 0.0f));
  hidden.SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  hidden.AddChild(&childOfHidden);
  // Behind the camera; its child is placed back in front of it.
  ProbeNode behind(TorvaSceneNode::kKindPlain, Vector3(0.0f, 0.0f, -10.0f));
  ProbeNode childOfBehind(TorvaSceneNode::kKindPlain, Vector3(0.0f, 0.0f, 20.0f));
  behind.AddChild(&childOfBehind);
  // Behind too, but never culled; and one with no bounds at all.
  ProbeNode neverCulled(TorvaSceneNode::kKindPlain, Vector3(0.0f, 0.0f, -10.0f));
  neverCulled.SetFlags(TorvaSceneNode::kFlagNeverCulled, true, false);
  ProbeNode unbounded(TorvaSceneNode::kKindPlain, Vector3(0.0f, 0.0f, -10.0f));
  unbounded.SetBounds(BoundingBox());
  for (TorvaSceneNode* node : {static_cast<TorvaSceneNode*>(&hidden), static_cast<TorvaSceneNode*>(&behind),
                               static_cast<TorvaSceneNode*>(&neverCulled), static_cast<TorvaSceneNode*>(&unbounded)}) {
    Root().AddChild(node);
  }

  Scene().Render();

  const std::vector<const TorvaSceneNode*> drawn = Drawn();
  const auto was = [&drawn](const TorvaSceneNode& node) {
    return std::find(drawn.begin(), drawn.end(), &node) != drawn.end();
  };
  EXPECT_FALSE(was(hidden));
  EXPECT_TRUE(was(childOfHidden));
  EXPECT_FALSE(was(behind));
  EXPECT_TRUE(was(childOfBehind));
  EXPECT_TRUE(was(neverCulled));
  EXPECT_TRUE(was(unbounded));
  EXPECT_EQ(drawn.size(), 4u);
  // The child's world matrix carries its parent's placement.
  for (const DrawEntry& entry : log_) {
    if (entry.node == &childOfBehind) {
      // Row 3 holds the translation: the parent's -10 plus the child's 20 puts it at z = 10.
      EXPECT_FLOAT_EQ(entry.world.m[3][2], 10.0f);
    }
  }
}

// The nodes are added in mixed order, so only the sort can bring them into the expected one. The
// translucent probes are keyed by their far side, 51 and 6, and fall between the fixed key above
// and the interface key below.
TEST_F(SceneRender, DrawsFromTheLargestKeyDown) {
  ProbeNode nearGlass(TorvaSceneNode::kKindPlain, Vector3(0.0f, 0.0f, 5.0f));
  ProbeNode farGlass(TorvaSceneNode::kKindPlain, Vector3(0.0f, 0.0f, 50.0f));
  nearGlass.SetFlags(TorvaSceneNode::kFlagTranslucent, true, false);
  farGlass.SetFlags(TorvaSceneNode::kFlagTranslucent, true, false);
  ProbeNode last;
  last.SetFlags(TorvaSceneNode::kFlagDrawnLast, true, false);
  ProbeNode ui(TorvaSceneNode::kKindInterface);
  ProbeNode water(TorvaSceneNode::kKindWater);
  ProbeNode fixed;
  fixed.SetFlags(TorvaSceneNode::kFlagFixedKey, true, false);
  ProbeNode opaque;
  ProbeNode firstOpaque;
  firstOpaque.SetFlags(TorvaSceneNode::kFlagFirstOpaque, true, false);
  for (TorvaSceneNode* node : std::vector<TorvaSceneNode*>{&last, &nearGlass, &ui, &opaque, &farGlass, &water,
                                                           &firstOpaque, &fixed}) {
    Root().AddChild(node);
  }

  Scene().Render();

  const std::vector<const TorvaSceneNode*> expected = {&firstOpaque, &opaque,    &water, &fixed,
                                                       &farGlass,    &nearGlass, &ui,    &last};
  EXPECT_EQ(Drawn(), expected);
}

// Forty probes at one place share one key, so their order rests on the sort being stable.
// std::sort gives no such promise, though on short lists it may keep the order by chance.
TEST_F(SceneRender, EqualKeysDrawInCollectionOrder) {
  std::vector<std::unique_ptr<ProbeNode>> nodes;
  std::vector<const TorvaSceneNode*> expected;
  for (int i = 0; i < 40; ++i) {
    nodes.push_back(std::make_unique<ProbeNode>());
    Root().AddChild(nodes.back().get());
    expected.push_back(nodes.back().get());
  }
  Scene().Render();
  EXPECT_EQ(Drawn(), expected);
}

// Calls ComputeSortKey directly, mostly with nodes that match several rules at once, to pin down
// which rule wins: drawn last, then interface or water, then translucent or distance sorted, then
// fixed, then first opaque, then the rest.
TEST_F(SceneRender, SortKeysFirstMatchingRowWins) {
  constexpr uint32_t kGlass = TorvaSceneNode::kFlagTranslucent;
  constexpr uint32_t kSorted = TorvaSceneNode::kFlagDistanceSorted;
  struct Case {
    const char* name;
    int32_t kind;
    uint32_t flags;
    Vector3 at;
    bool bounded;
    float key;
  };
  // Keys by depth take the box corner farthest along the view: at (3, 0, 10) that is 10 + 1 = 11,
  // and x does not count. A box wholly behind, here from -11 to -9, gives 0 and not a negative
  // key. Sorting by centre uses the full distance, so (0, 3, 4) gives 5. Without bounds the
  // position is measured the same way, and (0, 6, -8) gives 10 although it lies behind.
  const Case cases[] = {
      {"drawn last beats interface", TorvaSceneNode::kKindInterface, TorvaSceneNode::kFlagDrawnLast, {0, 0, 10}, true,
       kSortKeyDrawnLast},
      {"interface beats translucent", TorvaSceneNode::kKindInterface, kGlass, {0, 0, 10}, true, kSortKeyInterface},
      {"water beats translucent", TorvaSceneNode::kKindWater, kGlass, {0, 0, 10}, true, kSortKeyWater},
      {"farthest corner along the view", TorvaSceneNode::kKindPlain, kGlass, {3, 0, 10}, true, 11.0f},
      {"distance sorted alike", TorvaSceneNode::kKindPlain, kSorted, {0, 0, 20}, true, 21.0f},
      {"wholly behind is 0", TorvaSceneNode::kKindPlain, kSorted, {0, 0, -10}, true, 0.0f},
      {"box centre distance", TorvaSceneNode::kKindPlain, kGlass | TorvaSceneNode::kFlagSortByCentre, {0, 3, 4}, true,
       5.0f},
      {"no bounds: world position distance", TorvaSceneNode::kKindPlain, kGlass, {0, 6, -8}, false, 10.0f},
      {"translucent beats fixed", TorvaSceneNode::kKindPlain, kGlass | TorvaSceneNode::kFlagFixedKey, {0, 0, 10}, true,
       11.0f},
      {"fixed beats first opaque", TorvaSceneNode::kKindPlain,
       TorvaSceneNode::kFlagFixedKey | TorvaSceneNode::kFlagFirstOpaque, {0, 0, 10}, true, kSortKeyFixed},
      {"first opaque", TorvaSceneNode::kKindPlain, TorvaSceneNode::kFlagFirstOpaque, {0, 0, 10}, true,
       kSortKeyFirstOpaque},
      {"other", TorvaSceneNode::kKindModel, TorvaSceneNode::kFlagWireframe, {0, 0, 10}, true, kSortKeyOpaque},
  };
  for (const Case& c : cases) {
    ProbeNode node(c.kind, c.at);
    node.SetFlags(c.flags, true, false);
    if (!c.bounded) node.SetBounds(BoundingBox());
    Matrix4 world;
    node.GetLocalMatrix(world);
    const float key = ComputeSortKey(node, world, node.GetBounds(), Context());
    // Distances go through the square-root estimate.
    EXPECT_NEAR(key, c.key, std::abs(c.key) * 1e-3f) << c.name;
  }
}

// Blend and fill state are set for a node's draw and undone after it. Param 0 is the opacity on a
// 0 to 255 scale; it is clamped and goes into the top byte of the blend factor, so 128 gives
// 0x80000000, while 300 becomes 255 and gives 0xFF000000.
TEST_F(SceneRender, TranslucentAndWireframeStatesAroundTheDraw) {
  struct Case {
    uint32_t flags;
    float opacity;
    uint32_t blendFactor;  // 0: blending off
    uint32_t fillMode;
  };
  const Case cases[] = {
      {TorvaSceneNode::kFlagTranslucent, 128.0f, 0x80000000u, 3},
      {TorvaSceneNode::kFlagTranslucent, 300.0f, 0xFF000000u, 3},  // clamped to the byte
      {TorvaSceneNode::kFlagTranslucent, -5.0f, 0x00000000u, 3},
      {TorvaSceneNode::kFlagWireframe, 128.0f, 0, 2},
  };
  for (const Case& c : cases) {
    ProbeNode node;
    node.SetFlags(c.flags, true, false);
    node.SetParam(0, c.opacity, false);
    Root().AddChild(&node);
    log_.clear();
    Scene().Render();
    ASSERT_EQ(log_.size(), 1u);
    // Blending follows the flag and not the factor: the row with opacity -5 clamps to a factor of
    // 0 and still blends.
    const bool translucent = (c.flags & TorvaSceneNode::kFlagTranslucent) != 0;
    EXPECT_EQ(log_[0].blendEnable, translucent ? 1u : 0u) << c.opacity;
    if (translucent) {
      EXPECT_EQ(log_[0].blendFactor, c.blendFactor) << c.opacity;
    }
    EXPECT_EQ(log_[0].fillMode, c.fillMode);
    const RenderContext& context = *GetRenderContext();
    EXPECT_EQ(context.GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
    if (c.fillMode == 2) {
      EXPECT_EQ(context.GetFillMode(), 3);
    }
    node.Detach();
  }
}

// A model that is ready is drawn during the walk, while one that is not yet loaded goes into the
// list, which is drawn afterwards. So waiting is logged second though it was added first.
TEST_F(SceneRender, LoadedModelsDrawAtOnceLoadingOnesThroughTheList) {
  std::unique_ptr<MaterialCache> materials;
  if (GetMaterialCache() == nullptr) materials = std::make_unique<MaterialCache>();
  GatorModel model("box.gator");
  ASSERT_TRUE(model.LoadFromImage(SceneBoxModel().Build(), renderer_->GetDevice()));
  GatorModel loading("later.gator");  // never loaded
  {
    // The nodes sit in an inner scope because their handles point at models on the stack; they go
    // before the models do.
    ProbeModel loaded{ModelHandle(&model)};
    ProbeModel waiting{ModelHandle(&loading)};
    Root().AddChild(&waiting);
    Root().AddChild(&loaded);
    engine_->BeginFrame();
    engine_->BeginFrame();

    Scene().Render();

    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[0].node, &loaded);
    EXPECT_FALSE(log_[0].throughList);
    EXPECT_EQ(log_[1].node, &waiting);
    EXPECT_TRUE(log_[1].throughList);
    EXPECT_EQ(Root().GetLastDrawnFrame(), engine_->GetFrameCount());
    EXPECT_EQ(loaded.GetLastDrawnFrame(), engine_->GetFrameCount());
    EXPECT_EQ(waiting.GetLastDrawnFrame(), engine_->GetFrameCount());
    EXPECT_TRUE(GetRenderList().empty());
  }
}

// The mark is worked out only for particles with the update-when-drawn flag, by testing the camera
// against the node's box: at z = 0.5 the box spans -0.5 to 1.5 and holds the origin, at z = 10 it
// does not. A particle without the flag, or a plain node with it, keeps true.
TEST_F(SceneRender, CameraInsideMarkForParticlesThatAsk) {
  struct Case {
    int32_t kind;
    uint32_t flags;
    Vector3 at;
    bool inside;
  };
  const Case cases[] = {
      {TorvaSceneNode::kKindParticle, TorvaSceneNode::kFlagUpdateWhenDrawn, {0, 0, 10}, false},
      {TorvaSceneNode::kKindParticle, TorvaSceneNode::kFlagUpdateWhenDrawn, {0, 0, 0.5f}, true},
      {TorvaSceneNode::kKindParticle, 0, {0, 0, 10}, true},  // not asked: always inside
      {TorvaSceneNode::kKindPlain, TorvaSceneNode::kFlagUpdateWhenDrawn, {0, 0, 10}, true},
  };
  for (const Case& c : cases) {
    ProbeNode node(c.kind, c.at);
    node.SetFlags(c.flags, true, false);
    Root().AddChild(&node);
    log_.clear();
    Scene().Render();
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].cameraInside, c.inside) << c.kind << " at z " << c.at.z;
  }
}

// The list can hold earlier records while a later group is collected and drawn. Given 1 as the
// first record, DrawRenderList draws and removes those from index 1 on and leaves record 0 alone.
TEST_F(SceneRender, DrawingCutsTheListBackToItsFirstRecord) {
  RenderRecord earlier;
  ProbeNode kept;
  earlier.node = &kept;
  AppendRenderRecord(earlier);
  ProbeNode a;
  ProbeNode b;
  RenderCollectContext context = Context();
  Frustum frustum;
  camera_.ComputeFrustum(frustum, false);
  context.frustum = &frustum;
  CollectForRender(a, context);
  CollectForRender(b, context);
  ASSERT_EQ(GetRenderList().size(), 3u);

  DrawRenderList(1, Vector3());

  EXPECT_EQ(Drawn(), (std::vector<const TorvaSceneNode*>{&a, &b}));
  ASSERT_EQ(GetRenderList().size(), 1u);
  EXPECT_EQ(GetRenderList()[0].node, &kept);
  // The list is global and still names a node on this stack, so the record must not reach the next
  // test.
  GetRenderList().clear();
}

// A box has twelve edges of two indices each, which makes the 24 of the one line list. Probes send
// nothing to the device themselves, so a single recorded draw also shows that the node without
// bounds gets no box.
TEST_F(SceneRender, BoundsFlagDrawsTwelveWhiteEdges) {
  ProbeNode boxed;
  boxed.SetFlags(TorvaSceneNode::kFlagDrawBounds, true, false);
  ProbeNode empty;
  empty.SetBounds(BoundingBox());
  empty.SetFlags(TorvaSceneNode::kFlagDrawBounds, true, false);
  Root().AddChild(&boxed);
  Root().AddChild(&empty);
  Device().SetRecordDraws(true);
  Device().ClearRecords();

  Scene().Render();

  ASSERT_EQ(Device().GetDraws().size(), 1u);
  const platform::HeadlessDrawRecord& draw = Device().GetDraws()[0];
  EXPECT_EQ(draw.count, 24u);
  EXPECT_EQ(draw.state->topology, platform::GpuTopology::LineList);
  const RenderContext& context = *GetRenderContext();
  EXPECT_EQ(context.GetTechnique(), kTechniqueNoTexture);
  const float* registers = reinterpret_cast<const float*>(context.GetConstantBuffer(kVSConst).data.data());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(registers[36 * 4 + i], 1.0f);  // white
  // The world register is back at the identity once the box is drawn.
  EXPECT_EQ(registers[12 * 4 + 12], 0.0f);
  EXPECT_EQ(registers[15 * 4 + 3], 1.0f);
  // The edges: corners one bit apart, lower first.
  const std::vector<uint16_t> expected = {0, 1, 0, 2, 0, 4, 1, 3, 1, 5, 2, 3, 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7};
  ASSERT_NE(draw.state->indexBuffer, nullptr);
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->indexBuffer);
  std::vector<uint16_t> drawn;
  for (uint32_t i = 0; i < draw.count; ++i) {
    // Indices are 16 bits wide, so index i of the draw begins at byte (start + i) * 2; start is
    // added because a draw need not begin at the front of the buffer.
    const size_t at = (draw.start + i) * 2;
    ASSERT_LT(at + 1, bytes.size());
    drawn.push_back(static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
  }
  EXPECT_EQ(drawn, expected);
}

// Unlike the main scene, the overlay draws each node with its local matrix, under its own camera,
// with depth testing off and blending on for plain nodes too. Camera, depth test and blending are
// put back afterwards. A hidden node is skipped here as well.
TEST_F(SceneRender, OverlayDrawsLocalMatricesWithItsOwnCamera) {
  TorvaCamera overlayCamera;
  RootNode overlayRoot;
  ProbeNode parent(TorvaSceneNode::kKindPlain, Vector3(5.0f, 0.0f, 0.0f));
  ProbeNode child(TorvaSceneNode::kKindPlain, Vector3(0.0f, 2.0f, 0.0f));
  ProbeNode hidden;
  hidden.SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  overlayRoot.AddChild(&parent);
  overlayRoot.AddChild(&hidden);
  parent.AddChild(&child);
  // Turned on first, so that both the switch to off while drawing and the return to on can be
  // seen.
  GetRenderContext()->SetDepthTest(true);

  Scene().RenderOverlay(OverlayScene{&overlayRoot, &overlayCamera});

  ASSERT_EQ(log_.size(), 2u);
  for (const DrawEntry& entry : log_) {
    EXPECT_EQ(entry.activeCamera, &overlayCamera);
    EXPECT_FALSE(entry.depthTest);
    EXPECT_EQ(entry.blendEnable, 1u);
  }
  // Local matrices: the child is not moved by its parent.
  for (const DrawEntry& entry : log_) {
    if (entry.node == &child) {
      // With its parent's placement the child would stand at x = 5; 0 shows that the parent is
      // left out.
      EXPECT_FLOAT_EQ(entry.world.m[3][0], 0.0f);
      EXPECT_FLOAT_EQ(entry.world.m[3][1], 2.0f);
    }
  }
  EXPECT_EQ(engine_->GetActiveCamera(), &camera_);
  EXPECT_TRUE(GetRenderContext()->GetDepthStencilDesc().depthEnable);
  EXPECT_EQ(GetRenderContext()->GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(overlayRoot.GetLastDrawnFrame(), engine_->GetFrameCount());
}

}  // namespace
