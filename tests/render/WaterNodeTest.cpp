#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "EngineRendererFixture.h"
#include "foundation/math/Matrix4.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/MaterialCache.h"
#include "render/assets/TextureAsset.h"
#include "render/device/RenderContext.h"
#include "render/effects/TorvaWaterNode.h"
#include "render/effects/WaterSurface.h"
#include "render/effects/WaveNoise.h"
#include "render/shaders/ShaderConstants.h"
#include "render/world/WorldSettings.h"
#include "scene/InputManager.h"
#include "scene/TorvaCamera.h"
#include "tools/modelbuild/ModelBuilder.h"

namespace {

// A flat quad strip at height 2 whose vertices differ in every field.
ModelBuilder Pond() {
  ModelBuilder m;
  m.skinnedBones = 1;
  m.boundsMin = Vector3{-10.0f, 2.0f, -10.0f};
  m.boundsMax = Vector3{10.0f, 2.0f, 10.0f};
  const Vector3 corners[4] = {{-10, 2, -10}, {10, 2, -10}, {-10, 2, 10}, {10, 2, 10}};
  for (int i = 0; i < 4; ++i) {
    ModelBuilder::Vertex v;
    v.position = corners[i];
    v.normal = Vector3{0.1f * i, 1.0f, 0.2f};
    v.tangent = Vector3{1.0f, 0.3f * i, 0.0f};
    v.colour = 0x80102030u + static_cast<std::uint32_t>(i);
    v.uv0[0] = 0.25f * i;
    v.uv0[1] = 0.5f;
    v.uv1[0] = 0.75f;
    v.uv1[1] = 0.125f * i;
    m.vertices.push_back(v);
  }
  ModelBuilder::Mesh mesh;
  mesh.indices = {0, 1, 2, 3};
  mesh.colour = 0xFFFFFFFFu;
  m.meshes = {mesh};
  m.materials = {ModelBuilder::Material{}};
  ModelBuilder::Bone bone;
  bone.name = "root";
  m.bones = {bone};
  return m;
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  float f;
  std::memcpy(&f, bytes.data() + offset, 4);
  return f;
}

class WaterNodeTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    // No configuration file: the world's defaults.
    ReadWorldConfig("water_test");
    if (GetMaterialCache() == nullptr) ownMaterials_ = std::make_unique<MaterialCache>();
    camera_.SetPosition(Vector3{0.0f, 8.0f, 0.0f});
    camera_.SetRotationFromDirection(Vector3{0.0f, -0.5f, 1.0f});
    engine_->SetActiveCamera(&camera_);
    model_ = std::make_unique<GatorModel>("pond.gator");
    ASSERT_TRUE(model_->LoadFromImage(Pond().Build(), renderer_->GetDevice()));
    Device().SetRecordDraws(true);
  }

  void TearDown() override {
    if (GetMaterialCache() != nullptr) GetMaterialCache()->SetDefaultEnvironmentMap(TextureHandle{});
    engine_->SetActiveCamera(nullptr);
    envmap_.reset();
    model_.reset();
    ownMaterials_.reset();
    EngineRendererTest::TearDown();
  }

  TextureAsset& EnvironmentMap() {
    envmap_ = std::make_unique<TextureAsset>("level_envmap");
    envmap_->staticPart = std::make_unique<TextureData>();
    EXPECT_TRUE(envmap_->staticPart->Create2D(renderer_->GetDevice(), nullptr, 4, 4, platform::GpuFormat::B8G8R8A8_Unorm));
    envmap_->loaded = true;
    return *envmap_;
  }

  // The grid's draws since the records were last cleared.
  std::vector<const platform::HeadlessDrawRecord*> GridDraws(const WaterSurface& surface) {
    std::vector<const platform::HeadlessDrawRecord*> draws;
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) {
      if (draw.call == platform::HeadlessCall::DrawIndexed && draw.count == surface.GetIndexCount()) draws.push_back(&draw);
    }
    return draws;
  }

  static const float* PixelRegister(int index) {
    return reinterpret_cast<const float*>(GetRenderContext()->GetConstantBuffer(kPSConst).data.data()) + index * 4;
  }

  TorvaEngine* engine_ = nullptr;
  TorvaCamera camera_;
  std::unique_ptr<MaterialCache> ownMaterials_;
  std::unique_ptr<GatorModel> model_;
  std::unique_ptr<TextureAsset> envmap_;
};

TEST_F(WaterNodeTest, WithoutAModelTheNodeIsHiddenAndInert) {
  TorvaWaterNode node(ModelHandle{}, MaterialHandle{}, 1.0f, 64.0f);
  EXPECT_EQ(node.GetKind(), TorvaSceneNode::kKindWater);
  EXPECT_NE(node.GetFlags() & 0x2u, 0u);
  EXPECT_EQ(node.GetSurface(), nullptr);
  engine_->GetInputManager()->step = 0.016f;
  node.LateUpdate();
  Device().ClearRecords();
  node.Render(Matrix4{});
  EXPECT_TRUE(Device().GetDraws().empty());
}

TEST_F(WaterNodeTest, TheModelsVerticesLoseTheirSkinningBytes) {
  TorvaWaterNode node(ModelHandle(model_.get()), MaterialHandle{}, 1.0f, 64.0f);
  EXPECT_EQ(node.GetName(), "Water");
  EXPECT_EQ(node.GetFlags() & 0x2001Cu, 0x2001Cu);
  EXPECT_EQ(node.GetFlags() & 0x2u, 0u);
  ASSERT_NE(node.GetSurface(), nullptr);
  EXPECT_FLOAT_EQ(node.GetSurface()->GetHeight(), 2.0f);
  EXPECT_NE(node.GetVertexBuffer(), nullptr);

  const std::vector<std::uint8_t>& bytes = node.GetVertexBytes();
  const std::vector<GatorVertex>& source = model_->GetVertices();
  ASSERT_EQ(bytes.size(), source.size() * TorvaWaterNode::kVertexStride);
  for (std::size_t i = 0; i < source.size(); ++i) {
    SCOPED_TRACE(i);
    const GatorVertex& v = source[i];
    const std::size_t at = i * TorvaWaterNode::kVertexStride;
    const float expected[9] = {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y,
                               v.normal.z,   v.tangent.x,  v.tangent.y,  v.tangent.z};
    for (int f = 0; f < 9; ++f) EXPECT_EQ(FloatAt(bytes, at + 4 * f), expected[f]) << f;
    std::uint32_t colour;
    std::memcpy(&colour, bytes.data() + at + 36, 4);
    EXPECT_EQ(colour, v.colour);
    EXPECT_EQ(FloatAt(bytes, at + 40), v.uv0[0]);
    EXPECT_EQ(FloatAt(bytes, at + 44), v.uv0[1]);
    EXPECT_EQ(FloatAt(bytes, at + 48), v.uv1[0]);
    EXPECT_EQ(FloatAt(bytes, at + 52), v.uv1[1]);
  }
}

TEST_F(WaterNodeTest, APausedClockStillDrawsButTheWavesStandStill) {
  TorvaWaterNode node(ModelHandle(model_.get()), MaterialHandle{}, 1.0f, 64.0f);
  WaterSurface& surface = *node.GetSurface();
  InputManager& input = *engine_->GetInputManager();
  input.step = 0.016f;
  node.LateUpdate();
  ASSERT_FALSE(surface.GetVertices().empty());
  const float time = surface.GetNoise()->GetTime();
  EXPECT_GT(time, 0.0f);
  const std::vector<WaterVertex> before = surface.GetVertices();

  input.step = 0.0f;
  node.LateUpdate();
  EXPECT_EQ(surface.GetNoise()->GetTime(), time);
  EXPECT_EQ(std::memcmp(before.data(), surface.GetVertices().data(), before.size() * sizeof(WaterVertex)), 0);
  Device().ClearRecords();
  node.Render(Matrix4{});
  EXPECT_EQ(GridDraws(surface).size(), 1u);
}

TEST_F(WaterNodeTest, WithoutAMaterialTheWaterUsesTheDefaultsAndTheLevelsEnvironmentMap) {
  TorvaWaterNode node(ModelHandle(model_.get()), MaterialHandle{}, 1.0f, 64.0f);
  WaterSurface& surface = *node.GetSurface();
  engine_->GetInputManager()->step = 0.016f;
  node.LateUpdate();
  RenderContext& context = *GetRenderContext();

  // Before any level has captured one: the default texture.
  Device().ClearRecords();
  node.Render(Matrix4{});
  auto draws = GridDraws(surface);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->state->Stage(platform::GpuShaderStage::Pixel).shaderResources[3], context.GetDefaultTextureView());

  TextureAsset& envmap = EnvironmentMap();
  GetMaterialCache()->SetDefaultEnvironmentMap(TextureHandle(&envmap));
  Device().ClearRecords();
  node.Render(Matrix4{});
  draws = GridDraws(surface);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->state->Stage(platform::GpuShaderStage::Pixel).shaderResources[3], GetTextureView(&envmap));
  EXPECT_EQ(draws[0]->state->vertexStrides[0], 64u);
  const float* material = PixelRegister(33);
  EXPECT_FLOAT_EQ(material[0], 0.5f);
  EXPECT_FLOAT_EQ(material[3], 20.0f);
  EXPECT_FLOAT_EQ(PixelRegister(40)[0], 0.5f);
  EXPECT_FLOAT_EQ(PixelRegister(40)[3], 1.0f);
  EXPECT_FLOAT_EQ(PixelRegister(51 + 1)[3], 0.85f);

  // The common states are back.
  EXPECT_EQ(context.GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(context.GetRenderState(RenderContext::kStateZWriteEnable), 1u);
  EXPECT_EQ(context.GetCullMode(), RenderContext::kCullCounterClockwise);
  EXPECT_FALSE(context.GetDepthStencilDesc().stencilEnable);
}

TEST_F(WaterNodeTest, TheNodeAnswersTheSceneRenderersUnderWaterQuestion) {
  TorvaWaterNode node(ModelHandle(model_.get()), MaterialHandle{}, 1.0f, 64.0f);
  engine_->GetInputManager()->step = 0.016f;
  node.LateUpdate();
  EXPECT_FALSE(TorvaWaterNode::IsCameraUnderWater(node));
  camera_.SetPosition(Vector3{0.0f, -3.0f, 0.0f});
  camera_.SetRotationFromDirection(Vector3{0.0f, 0.3f, 1.0f});
  node.LateUpdate();
  EXPECT_TRUE(TorvaWaterNode::IsCameraUnderWater(node));
}

}  // namespace
