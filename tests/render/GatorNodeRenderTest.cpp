// Model nodes drawing through a headless renderer: the direct path, the outline glow and the
// instanced path, as the device records them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "EngineRendererFixture.h"
#include "GatorNodeTestSupport.h"
#include "TextureTestSupport.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/LittleEndian.h"
#include "platform/HeadlessGpu.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/models/GatorModel.h"
#include "render/models/GatorNode.h"
#include "render/lights/LightLists.h"
#include "render/lights/LightNode.h"
#include "LightTestSupport.h"
#include "render/assets/MaterialCache.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderTarget.h"
#include "render/scene/SceneInstanceData.h"
#include "render/shaders/ShaderConstants.h"
#include "render/assets/TextureCache.h"
#include "scene/TorvaCamera.h"

namespace {

using gator_node_test::ChainModel;

int PixelShaderIndex(const platform::HeadlessDrawRecord& draw) {
  if (draw.state == nullptr || draw.state->pixelShader == nullptr) return -1;
  const auto shaders = GetPixelShaders();
  for (size_t i = 0; i < shaders.size(); ++i) {
    if (shaders[i].shader.get() == draw.state->pixelShader) return static_cast<int>(i);
  }
  return -1;
}

struct QuadBounds {
  float minX = 1e30f;
  float minY = 1e30f;
  float maxX = -1e30f;
  float maxY = -1e30f;
};

// The x and y range of a draw's 24-byte quad vertices.
QuadBounds ReadQuad(const platform::HeadlessDrawRecord& draw) {
  QuadBounds out;
  if (draw.state == nullptr || draw.state->vertexBuffers[0] == nullptr) return out;
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->vertexBuffers[0]);
  const std::uint32_t stride = draw.state->vertexStrides[0];
  for (std::uint32_t i = 0; i < draw.count; ++i) {
    const size_t at = draw.state->vertexOffsets[0] + size_t{draw.start + i} * stride;
    if (stride < 24 || at + 24 > bytes.size()) break;
    const float x = ReadF32(bytes.data() + at);
    const float y = ReadF32(bytes.data() + at + 4);
    out.minX = std::min(out.minX, x);
    out.maxX = std::max(out.maxX, x);
    out.minY = std::min(out.minY, y);
    out.maxY = std::max(out.maxY, y);
  }
  return out;
}

class GatorNodeRenderTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    GatorNode::SetClock(&clock_);
    GatorNode::SetServices(&services_);
    if (GetMaterialCache() == nullptr) ownMaterials_ = std::make_unique<MaterialCache>();
    if (GetTextureCache() == nullptr) ownTextures_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    ResetLightLists();
    SetWorldLights({});
    camera_.SetPosition(Vector3(0.0f, 1.0f, -10.0f));
    engine_->SetActiveCamera(&camera_);
    renderer_->BeginFrame(true);
    Device().ClearRecords();
  }

  void TearDown() override {
    engine_->SetActiveCamera(nullptr);
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) DeleteTree(*it);
    nodes_.clear();
    lights_.clear();
    SetWorldLights({});
    ResetLightLists();
    models_.clear();
    ownMaterials_.reset();
    if (ownTextures_ != nullptr) Context().ClearTextureSlots();
    ownTextures_.reset();
    GatorNode::SetServices(nullptr);
    GatorNode::SetClock(nullptr);
    EngineRendererTest::TearDown();
  }

  static void DeleteTree(TorvaSceneNode* node) {
    while (!node->GetChildren().empty()) DeleteTree(node->GetChildren().back());
    delete node;
  }

  GatorNode* Node(const ModelBuilder& builder) {
    models_.push_back(std::make_unique<GatorModel>("critter.gator"));
    EXPECT_TRUE(models_.back()->LoadFromImage(builder.Build(), renderer_->GetDevice()));
    auto* node = new GatorNode(ModelHandle(models_.back().get()));
    nodes_.push_back(node);
    return node;
  }

  LightNode* PointLight(const Vector3& position) {
    return light_test::AddLight(
        lights_, light_test::Definition(LightDefinition::kTypePoint, Vector3(1.0f, 1.0f, 1.0f), 10.0f), position);
  }

  RenderContext& Context() { return *GetRenderContext(); }
  platform::GpuRenderTargetView* SceneView() { return renderer_->GetSceneTarget()->GetColorTargetView(); }

  std::array<float, 4> Register(int buffer, int reg) {
    std::array<float, 4> out{};
    std::memcpy(out.data(), Context().GetConstantBuffer(buffer).data.data() + reg * 16, 16);
    return out;
  }
  std::array<int32_t, 4> IntRegister(int buffer, int reg) {
    std::array<int32_t, 4> out{};
    std::memcpy(out.data(), Context().GetConstantBuffer(buffer).data.data() + reg * 16, 16);
    return out;
  }
  int Reg(int buffer, const char* name) { return FindShaderConstantRegister(buffer, name); }

  std::vector<const platform::HeadlessDrawRecord*> Draws(platform::HeadlessCall call) {
    std::vector<const platform::HeadlessDrawRecord*> out;
    for (const auto& draw : Device().GetDraws()) {
      if (draw.call == call) out.push_back(&draw);
    }
    return out;
  }

  TorvaEngine* engine_ = nullptr;
  TorvaCamera camera_;
  gator_node_test::TestNodeClock clock_;
  gator_node_test::GatorRecordingServices services_;
  std::unique_ptr<MaterialCache> ownMaterials_;
  std::unique_ptr<TextureCache> ownTextures_;
  std::vector<std::unique_ptr<GatorModel>> models_;
  std::vector<std::unique_ptr<LightNode>> lights_;
  std::vector<TorvaSceneNode*> nodes_;
};

TEST_F(GatorNodeRenderTest, DrawModeSwitchAndModeOneLeaveOnlyTheShadow) {
  struct Case {
    bool switchOn;
    int mode;
    size_t modelDraws;
  };
  const Case cases[] = {{false, 1, 2}, {true, 0, 2}, {true, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "switch " << c.switchOn << " mode " << c.mode);
    GatorNode* node = Node(ChainModel(2));
    node->SetShadow(true, 1.0f);
    node->SetDrawModeEnabled(c.switchOn);
    node->SetDrawMode(c.mode);
    services_.log.clear();
    Device().ClearRecords();
    node->Render(Matrix4{});
    EXPECT_EQ(Device().GetDraws().size(), c.modelDraws);
    EXPECT_THAT(services_.log, testing::ElementsAre("shadow draw plain 1"));
  }
}

TEST_F(GatorNodeRenderTest, LightChoiceReachesTheLightConstants) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t modelLights;
    int32_t firstType;
    std::array<float, 4> ambient;
  };
  // A point light one unit above the node; the node's ambient offset is (0.25, 0.5, 0.125).
  const Case cases[] = {
      {"unlit", 0x200, 0, -1, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"object lights", 0, 0, LightDefinition::kTypePoint, {0.25f, 0.5f, 0.125f, 1.0f}},
      {"world's own lights (none)", 0x80000, 0, -1, {0.25f, 0.5f, 0.125f, 1.0f}},
      {"model lights", 0, 1, LightDefinition::kTypePoint, {0.4f, 0.4f, 0.4f, 1.0f}},
  };
  PointLight(Vector3(0.0f, 1.0f, 0.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GatorNode* node = Node(ChainModel(2));
    node->SetFlags(c.flags, true, false);
    node->SetModelLights(c.modelLights);
    node->SetAmbientOffset(Vector3(0.25f, 0.5f, 0.125f));
    node->Render(Matrix4{});
    EXPECT_EQ(IntRegister(kPSConst, Reg(kPSConst, "gLightType"))[0], c.firstType);
    const std::array<float, 4> ambient = Register(kPSConst, Reg(kPSConst, "gAmbientColor"));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ambient[i], c.ambient[i]) << i;
  }
}

TEST_F(GatorNodeRenderTest, OpacityGivesTheRequestAlphaAndTheShadowFactor) {
  struct Case {
    uint32_t flags;
    float opacity;
    bool draws;
    float alpha;  // of gConstColor
    const char* shadow;
  };
  const Case cases[] = {
      {0x0, 128.0f, true, 1.0f, "shadow draw plain 1"},
      {0x8, 128.0f, true, 128.0f / 255.0f, "shadow draw plain 0.501961"},
      // Beyond 255 the opacity is held at 255 rather than wrapping in the alpha byte.
      {0x8, 300.0f, true, 1.0f, "shadow draw plain 1"},
      {0x8, 0.0f, false, 0.0f, "shadow draw plain 0"},
  };
  const int constColour = Reg(kVSConst, "gConstColor");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " opacity " << c.opacity);
    GatorNode* node = Node(ChainModel(2));
    node->SetShadow(true, 1.0f);
    node->SetFlags(c.flags, true, false);
    node->SetParam(0, c.opacity, false);
    services_.log.clear();
    Device().ClearRecords();
    node->Render(Matrix4{});
    EXPECT_EQ(!Device().GetDraws().empty(), c.draws);
    if (c.draws) {
      EXPECT_FLOAT_EQ(Register(kVSConst, constColour)[3], c.alpha);
    }
    EXPECT_THAT(services_.log, testing::ElementsAre(c.shadow));
  }
}

TEST_F(GatorNodeRenderTest, OutlineGlowDrawsThroughAPooledTargetAndTheBlur) {
  GatorNode* node = Node(ChainModel(2));
  node->SetOutlineGlow(TextureHandle(), Vector3(1.0f, 0.5f, 0.0f), 0.02f, 0.04f, 2.0f);
  node->SetDrawModeEnabled(true);
  clock_.time = 0.5f;
  const int scaler = Reg(kVSConst, "gScalerParams");
  const float preset[4] = {0.0f, 7.0f, 8.0f, 9.0f};
  Context().SetShaderConstants(kVSConst, scaler + 1, preset, 1);
  renderer_->BindSceneTarget();
  Device().ClearRecords();

  node->Render(Matrix4{});

  const double s = std::sin(2.0 * 0.5);
  const float thickness = 0.01f + 0.01f * static_cast<float>(s * s);
  EXPECT_THAT(Register(kVSConst, scaler), testing::ElementsAre(1.0f, 0.5f, 0.0f, 1.0f));
  EXPECT_THAT(Register(kVSConst, scaler + 1), testing::ElementsAre(thickness, 7.0f, 8.0f, 9.0f));

  const auto& draws = Device().GetDraws();
  ASSERT_GE(draws.size(), 7u);
  // The model in flat colour into the glow target.
  platform::GpuRenderTargetView* glow = draws[0].state->renderTargets[0];
  EXPECT_NE(glow, SceneView());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(draws[i].state->renderTargets[0], glow);
    EXPECT_EQ(PixelShaderIndex(draws[i]), kPixelShaderNoTexture);
  }
  // The blur: across into a second target, back into the glow target.
  std::vector<platform::GpuRenderTargetView*> blurTargets;
  for (const auto& draw : draws) {
    if (PixelShaderIndex(draw) == kPixelShaderGaussianBlur) blurTargets.push_back(draw.state->renderTargets[0]);
  }
  ASSERT_EQ(blurTargets.size(), 2u);
  EXPECT_NE(blurTargets[0], glow);
  EXPECT_EQ(blurTargets[1], glow);
  // The composite adds the glow over the scene, then the model draws as usual.
  const platform::HeadlessDrawRecord& composite = draws[draws.size() - 3];
  EXPECT_EQ(PixelShaderIndex(composite), kPixelShaderSubRegion);
  EXPECT_EQ(composite.state->renderTargets[0], SceneView());
  EXPECT_EQ(composite.count, 6u);
  const auto& blend = static_cast<const platform::GpuBlendState*>(composite.state->blendState)->GetDesc();
  EXPECT_TRUE(blend.renderTarget[0].blendEnable);
  EXPECT_EQ(blend.renderTarget[0].srcBlend, platform::GpuBlend::SrcAlpha);
  EXPECT_EQ(blend.renderTarget[0].destBlend, platform::GpuBlend::One);
  for (size_t i = draws.size() - 2; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].state->renderTargets[0], SceneView());
    EXPECT_EQ(PixelShaderIndex(draws[i]), kPixelShaderPhong);
  }
  // The model lies inside the screen: the composite covers part of it only.
  const float w = static_cast<float>(renderer_->GetSceneWidth());
  const float h = static_cast<float>(renderer_->GetSceneHeight());
  const QuadBounds quad = ReadQuad(composite);
  EXPECT_GT(quad.minX, 0.0f);
  EXPECT_LT(quad.maxX, w);
  EXPECT_GT(quad.minY, 0.0f);
  EXPECT_LT(quad.maxY, h);

  // The target went back to the pool: the next glow takes the same one, and a model far
  // larger than the screen gets the whole target.
  const size_t pool = renderer_->GetRenderTargetPoolSize();
  Device().ClearRecords();
  Matrix4 huge = Matrix4{};
  huge.m[0][0] = huge.m[1][1] = huge.m[2][2] = 100.0f;
  node->Render(huge);
  EXPECT_EQ(renderer_->GetRenderTargetPoolSize(), pool);
  EXPECT_EQ(Device().GetDraws()[0].state->renderTargets[0], glow);
  const QuadBounds full = ReadQuad(Device().GetDraws()[Device().GetDraws().size() - 3]);
  EXPECT_FLOAT_EQ(full.minX, 0.0f);
  EXPECT_FLOAT_EQ(full.minY, 0.0f);
  EXPECT_FLOAT_EQ(full.maxX, w);
  EXPECT_FLOAT_EQ(full.maxY, h);
}

TEST_F(GatorNodeRenderTest, GhostEffectCapturesTheModelAndCompositesIt) {
  GatorNode* node = Node(ChainModel(2));
  node->SetSpookyEffect(0, 0, 0x00123456u, 0.5f, false);
  renderer_->BindSceneTarget();
  Device().ClearRecords();

  node->Render(Matrix4{});

  const auto& draws = Device().GetDraws();
  std::vector<const platform::HeadlessDrawRecord*> model;
  for (const auto& draw : draws) {
    if (PixelShaderIndex(draw) == kPixelShaderPhong) model.push_back(&draw);
  }
  ASSERT_EQ(model.size(), 2u);
  for (const auto* draw : model) EXPECT_NE(draw->state->renderTargets[0], SceneView());
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().state->renderTargets[0], SceneView()) << "the composite goes over the scene";
  EXPECT_NE(&draws.back(), model.back());
}

TEST_F(GatorNodeRenderTest, FlaggedMeshesDrawAloneAndTheBitsComeBack) {
  ModelBuilder builder = ChainModel(2);
  builder.meshes.push_back(builder.meshes[0]);
  builder.meshes[1].flags = 0x2;
  GatorNode* node = Node(builder);
  node->GetMeshVisibility()[1] = false;
  const std::vector<bool> before = node->GetMeshVisibility();
  Context().SelectTechnique(kTechniqueWorld);

  node->RenderFlaggedMeshes(Matrix4{});

  const auto draws = Draws(platform::HeadlessCall::DrawIndexed);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->start, 3u);
  EXPECT_EQ(draws[0]->count, 3u);
  EXPECT_EQ(node->GetMeshVisibility(), before);
  // The request leaves the shaders to the caller.
  EXPECT_EQ(Context().GetTechnique(), kTechniqueWorld);
}

// ---------------------------------------------------------------------------------------
// Instanced path.

class GatorNodeInstancedTest : public GatorNodeRenderTest {
 protected:
  static float F32(const std::vector<uint8_t>& bytes, size_t at) { return ReadF32(bytes.data() + at); }
  static uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) { return ReadU32(bytes.data() + at); }

  // The bone entry as the page holds it: three float4 columns of pose x world.
  static void ExpectBoneEntry(const float* entry, const Matrix4& pose, const Matrix4& world) {
    Matrix4 k;
    Matrix4::MultiplyAffine(pose, world, k);
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(entry[c * 4 + r], k.m[r][c], 1e-5f) << "column " << c << " row " << r;
    }
  }

  SceneInstanceData scene_;
};

TEST_F(GatorNodeInstancedTest, PrepareWritesBonesRecordsAndBuckets) {
  ModelBuilder builder = ChainModel(3);
  builder.meshes.push_back(builder.meshes[0]);
  GatorNode* node = Node(builder);
  node->GetMeshVisibility()[1] = false;
  node->SetShadow(true, 1.0f);
  node->SetLightOption(1);
  node->SetAmbientOffset(Vector3(0.2f, 0.4f, 0.6f));
  const Matrix4 world = Matrix4::FromTranslation(Vector3(10.0f, 0.0f, 0.0f));
  ModelDrawList list;

  node->PrepareInstancedDraw(scene_, world, list);

  // Mesh 1 is hidden; mesh 2 starts after both runs.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].pass, 0u);
  EXPECT_EQ(list[0].meshIndex, 0u);
  EXPECT_EQ(list[0].firstIndex, 0u);
  EXPECT_EQ(list[1].meshIndex, 2u);
  EXPECT_EQ(list[1].firstIndex, 6u);
  EXPECT_EQ(list[1].instanceIndex, 1u);
  ASSERT_EQ(scene_.GetPageCount(), 1u);
  const float* page = scene_.GetPageData(list[0].bonePage);
  ASSERT_NE(page, nullptr);
  for (int bone = 0; bone < 3; ++bone) ExpectBoneEntry(page + bone * 12, node->GetPose()[bone], world);

  const std::vector<uint8_t>& bytes = scene_.GetInstanceBytes();
  ASSERT_EQ(bytes.size(), 2u * 88u);
  EXPECT_EQ(U32(bytes, 0), 0xFFFFFFFFu) << "no lights";
  EXPECT_EQ(U32(bytes, 8), 0u) << "first bone";
  const uint32_t materialFlags = node->GetModel()->GetMaterial(0)->renderFlags;
  EXPECT_EQ(U32(bytes, 12), 0x180u | materialFlags) << "base flag, light option and the material's flags";
  EXPECT_FLOAT_EQ(F32(bytes, 24 + 12), 6.0f);
  EXPECT_FLOAT_EQ(F32(bytes, 40 + 8), 1.0f);
  EXPECT_FLOAT_EQ(F32(bytes, 60), 200.0f) << "opaque alpha reference";
  EXPECT_FLOAT_EQ(F32(bytes, 64), 0.0f) << "no glow";
  EXPECT_EQ(U32(bytes, 72), 0xFF336699u) << "ambient plus offset";
  EXPECT_EQ(U32(bytes, 80), 0xFFFFFFFFu);
  EXPECT_EQ(U32(bytes, 84), 0u);

  ASSERT_EQ(scene_.GetShadowBucket().size(), 1u);
  EXPECT_EQ(scene_.GetShadowBucket()[0].node, node->GetShadow());
  EXPECT_TRUE(scene_.GetGlowBucket().empty());

  // A forced glow queues the node and fills the glow fields; a blending node carries its
  // opacity.
  scene_.Reset();
  list.clear();
  node->SetOutlineGlow(TextureHandle(), Vector3(1.0f, 0.0f, 0.0f), 0.02f, 0.04f, 2.0f);
  node->SetForceGlow(true);
  node->SetFlags(0x8, true, false);
  node->SetParam(0, 51.0f, false);
  clock_.time = 0.25f;
  node->PrepareInstancedDraw(scene_, world, list);
  ASSERT_EQ(scene_.GetGlowBucket().size(), 1u);
  EXPECT_EQ(scene_.GetGlowBucket()[0].node, node);
  EXPECT_FALSE(node->IsDrawModeEnabled()) << "the job writes nothing into the node";
  const double s = std::sin(0.5);
  EXPECT_FLOAT_EQ(F32(scene_.GetInstanceBytes(), 64), 0.01f + 0.01f * static_cast<float>(s * s));
  EXPECT_EQ(U32(scene_.GetInstanceBytes(), 84), 0xFFFF0000u);
  EXPECT_EQ(U32(scene_.GetInstanceBytes(), 80), 0x33FFFFFFu);
}

TEST_F(GatorNodeInstancedTest, TranslucentMeshesGoToTheSecondPass) {
  ScopedBundleArena arena{16};
  HotBuilder hot;
  hot.AddStored("wood.dds", texture_test::MakeDds(2, 2));
  hot.AddStored("glass.dds", texture_test::MakeDds(2, 2, 8));
  SmartRef<BundleWrapper> bundle = MakeBundle(hot);
  ASSERT_NE(GetTextureCache(), nullptr);
  GetTextureCache()->AddBundle(bundle, false);

  ModelBuilder builder = ChainModel(2);
  builder.materials.resize(2);
  builder.materials[0].base = "wood";
  builder.materials[1].base = "glass";
  builder.meshes = {builder.meshes[0], builder.meshes[0], builder.meshes[0]};
  builder.meshes[0].materialSlot = 1;
  GatorNode* node = Node(builder);
  ASSERT_TRUE(node->GetModel()->HasTranslucentTextures());
  ModelDrawList list;
  node->PrepareInstancedDraw(scene_, Matrix4{}, list);

  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].pass, 0u);
  EXPECT_EQ(list[0].meshIndex, 1u);
  EXPECT_EQ(list[1].meshIndex, 2u);
  EXPECT_EQ(list[2].pass, 1u);
  EXPECT_EQ(list[2].meshIndex, 0u);
  EXPECT_FLOAT_EQ(F32(scene_.GetInstanceBytes(), 2 * 88 + 60), 1.0f) << "translucent alpha reference";

  // Pass type 0 draws the opaque records, pass type 1 every record; one instanced draw each.
  scene_.UploadInstances();
  Device().ClearRecords();
  node->RenderPass(scene_, Matrix4{}, list, 0);
  auto draws = Draws(platform::HeadlessCall::DrawIndexedInstanced);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->start, 3u);
  EXPECT_EQ(draws[0]->startInstance, 0u);
  EXPECT_EQ(draws[1]->start, 6u);
  EXPECT_EQ(draws[1]->startInstance, 1u);
  for (const auto* draw : draws) {
    EXPECT_EQ(draw->count, 3u);
    EXPECT_EQ(draw->instanceCount, 1u);
    EXPECT_EQ(PixelShaderIndex(*draw), kPixelShaderOptimizedPhong);
    EXPECT_EQ(draw->state->vertexStrides[1], SceneInstanceData::kInstanceRecordSize);
  }
  EXPECT_EQ(scene_.GetUploadedPage(), list[0].bonePage);
  Device().ClearRecords();
  node->RenderPass(scene_, Matrix4{}, list, 1);
  draws = Draws(platform::HeadlessCall::DrawIndexedInstanced);
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[2]->start, 0u);
  EXPECT_EQ(draws[2]->startInstance, 2u);
  GetTextureCache()->ReleaseBundles(true);
}

// The scene draws its alpha list twice: pass 2 for the opaque meshes of its nodes, pass 1 for
// every mesh. A node blended as a whole must come out of pass 1 only, or it blends twice.
TEST_F(GatorNodeInstancedTest, ANodeBlendedWholeDrawsInTheBlendedPassOnly) {
  struct Case {
    const char* name;
    bool ghost;
    uint32_t flags;
    float opacity;  // parameter 0 of a translucent node; a ghost's fraction
    bool drawnInPassTwo;
  };
  const Case cases[] = {
      {"plain", false, 0u, 255.0f, true},
      {"translucent at full opacity", false, 0x8u, 255.0f, true},
      {"translucent at half opacity", false, 0x8u, 128.0f, false},
      {"ghost at 0.8", true, 0u, 0.8f, false},
      {"ghost at full opacity", true, 0u, 1.0f, false},
  };
  renderer_->BindSceneTarget();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GatorNode* node = Node(ChainModel(2));
    if (c.ghost) {
      node->SetSpookyEffect(0, 0, 0u, c.opacity, false);
    } else {
      node->SetFlags(c.flags, true, false);
      node->SetParam(0, c.opacity, false);
    }
    scene_.Reset();
    ModelDrawList list;
    node->PrepareInstancedDraw(scene_, Matrix4{}, list);
    scene_.UploadInstances();

    Device().ClearRecords();
    node->RenderPass(scene_, Matrix4{}, list, 2);
    EXPECT_EQ(Device().GetDraws().empty(), !c.drawnInPassTwo);
    EXPECT_EQ(Draws(platform::HeadlessCall::DrawIndexedInstanced).size(), c.drawnInPassTwo ? list.size() : 0u);

    // The blended pass draws it, a ghost through its capture and one composite over the scene.
    Device().ClearRecords();
    node->RenderPass(scene_, Matrix4{}, list, 1);
    EXPECT_EQ(Draws(platform::HeadlessCall::DrawIndexedInstanced).size(), list.size());
    const auto& draws = Device().GetDraws();
    ASSERT_FALSE(draws.empty());
    if (c.ghost) {
      EXPECT_EQ(draws.back().state->renderTargets[0], SceneView()) << "the composite goes over the scene";
    }
  }
}

TEST_F(GatorNodeInstancedTest, InstancedGlowRunsEdgeGlowBlurAndComposite) {
  GatorNode* node = Node(ChainModel(2));
  node->SetOutlineGlow(TextureHandle(), Vector3(0.0f, 1.0f, 0.0f), 0.02f, 0.04f, 2.0f);
  node->SetDrawModeEnabled(true);
  ModelDrawList list;
  node->PrepareInstancedDraw(scene_, Matrix4{}, list);
  scene_.UploadInstances();
  renderer_->BindSceneTarget();
  const size_t pool = renderer_->GetRenderTargetPoolSize();
  Device().ClearRecords();

  node->RenderPass(scene_, Matrix4{}, list, 0);

  std::vector<int> shaders;
  for (const auto& draw : Device().GetDraws()) shaders.push_back(PixelShaderIndex(draw));
  // Edge glow of the opaque records in pass types 0 and 1, the blur's two passes, the
  // composite, then the node itself.
  const int edge = kPixelShaderEdgeGlowBlur;
  const int blur = kPixelShaderGaussianBlur;
  const int phong = kPixelShaderOptimizedPhong;
  auto first = std::find(shaders.begin(), shaders.end(), edge);
  ASSERT_NE(first, shaders.end());
  std::vector<int> sequence(first, shaders.end());
  // The blur's own clears are its business.
  std::erase(sequence, static_cast<int>(kPixelShaderNoTexture));
  EXPECT_THAT(sequence,
              testing::ElementsAre(edge, edge, edge, edge, blur, blur, kPixelShaderSubRegion, phong, phong));
  const auto& draws = Device().GetDraws();
  const platform::HeadlessDrawRecord& composite = draws[draws.size() - 3];
  EXPECT_EQ(composite.state->renderTargets[0], SceneView());
  // The pass quad is the rectangle grown by 20 pixels, within the target.
  const QuadBounds quad = ReadQuad(composite);
  EXPECT_GE(quad.minX, 0.0f);
  EXPECT_LE(quad.maxX, static_cast<float>(renderer_->GetSceneWidth()));
  EXPECT_LT(quad.maxX - quad.minX, static_cast<float>(renderer_->GetSceneWidth()));
  // Both targets went back to the pool.
  RenderTarget* again = renderer_->AcquireRenderTarget(renderer_->GetSceneWidth(), renderer_->GetSceneHeight(),
                                                      RenderTarget::kColor);
  ASSERT_NE(again, nullptr);
  again->inUse = false;
  EXPECT_LE(renderer_->GetRenderTargetPoolSize(), pool + 2);
}

TEST_F(GatorNodeInstancedTest, AModelAfterAGlowInTheSamePassSetsThePassStateAgain) {
  // Models of one pass share their view, fog, shaders and instance stream: the first sets
  // them and the next keep them, until a glow's passes draw in between.
  GatorNode* plain = Node(ChainModel(2));
  GatorNode* glowing = Node(ChainModel(2));
  glowing->SetOutlineGlow(TextureHandle(), Vector3(0.0f, 1.0f, 0.0f), 0.02f, 0.04f, 2.0f);
  glowing->SetDrawModeEnabled(true);
  GatorNode* after = Node(ChainModel(2));
  ModelDrawList lists[3];
  GatorNode* const nodes[3] = {plain, glowing, after};
  for (int i = 0; i < 3; ++i) nodes[i]->PrepareInstancedDraw(scene_, Matrix4{}, lists[i]);
  scene_.UploadInstances();
  renderer_->BindSceneTarget();
  Device().ClearRecords();

  bool passStateKept = false;
  for (int i = 0; i < 3; ++i) nodes[i]->RenderPass(scene_, Matrix4{}, lists[i], 0, passStateKept);
  EXPECT_TRUE(passStateKept);

  const auto draws = Draws(platform::HeadlessCall::DrawIndexedInstanced);
  std::vector<int> shaders;
  for (const auto* draw : draws) shaders.push_back(PixelShaderIndex(*draw));
  const int edge = kPixelShaderEdgeGlowBlur;
  const int phong = kPixelShaderOptimizedPhong;
  EXPECT_THAT(shaders, testing::ElementsAre(phong, phong, edge, edge, edge, edge, phong, phong, phong, phong));
  for (const auto* draw : draws) {
    if (PixelShaderIndex(*draw) != phong) continue;
    EXPECT_EQ(draw->state->renderTargets[0], SceneView());
    EXPECT_EQ(draw->state->vertexStrides[1], SceneInstanceData::kInstanceRecordSize);
    EXPECT_EQ(draw->state->blendState, draws[0]->state->blendState);
  }
}

TEST_F(GatorNodeInstancedTest, SkeletonsAboveSixtyBonesDrawOnBothPaths) {
  GatorNode* node = Node(ChainModel(70));
  ASSERT_EQ(node->GetModel()->GetSkinnedBoneCount(), 70u);
  const Matrix4 world = Matrix4::FromTranslation(Vector3(0.0f, 0.0f, 3.0f));

  // The direct path uploads at most the shared array's 60 bones and still draws.
  node->Render(world);
  EXPECT_EQ(Draws(platform::HeadlessCall::DrawIndexed).size(), 2u);

  // The instanced path keeps every bone.
  ModelDrawList list;
  node->PrepareInstancedDraw(scene_, world, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(scene_.GetPageEntryCount(list[0].bonePage), 70u);
  const float* page = scene_.GetPageData(list[0].bonePage);
  ExpectBoneEntry(page + 69 * 12, node->GetPose()[69], world);
  scene_.UploadInstances();
  Device().ClearRecords();
  node->RenderPass(scene_, world, list, 0);
  EXPECT_EQ(Draws(platform::HeadlessCall::DrawIndexedInstanced).size(), 2u);
}

// Preparation jobs on worker threads share the node, its model and the light lists.
class GatorNodePrepareThreaded : public GatorNodeRenderTest {};

TEST_F(GatorNodePrepareThreaded, JobsPreparingOneNodeAgree) {
  PointLight(Vector3(0.0f, 1.0f, 0.0f));
  GatorNode* node = Node(ChainModel(4));
  node->SetOutlineGlow(TextureHandle(), Vector3(1.0f, 1.0f, 0.0f), 0.02f, 0.04f, 2.0f);
  node->SetForceGlow(true);
  const Matrix4 world = Matrix4::FromTranslation(Vector3(0.0f, 0.5f, 0.0f));
  constexpr int kJobs = 4;
  SceneInstanceData scenes[kJobs];
  ModelDrawList lists[kJobs];
  std::vector<std::thread> jobs;
  for (int j = 0; j < kJobs; ++j) {
    jobs.emplace_back([&, j] {
      for (int round = 0; round < 20; ++round) {
        scenes[j].Reset();
        lists[j].clear();
        node->PrepareInstancedDraw(scenes[j], world, lists[j]);
      }
    });
  }
  for (std::thread& job : jobs) job.join();
  for (int j = 0; j < kJobs; ++j) {
    EXPECT_EQ(lists[j].size(), 2u);
    EXPECT_EQ(scenes[j].GetInstanceBytes(), scenes[0].GetInstanceBytes());
    EXPECT_EQ(scenes[j].GetGlowBucket().size(), 1u);
  }
  EXPECT_EQ(scenes[0].GetInstanceBytes()[0], static_cast<uint8_t>(0xFF)) << "lights are not numbered yet";
  EXPECT_EQ(scenes[0].GetInstanceBytes()[4], static_cast<uint8_t>(LightDefinition::kTypePoint));
}

}  // namespace
