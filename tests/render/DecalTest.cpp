// Decals: the opacity they start with, the fade on the game clock and the draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "EngineRendererFixture.h"
#include "foundation/LittleEndian.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/effects/Decal.h"
#include "scene/InputManager.h"
#include "scene/NodeTypeRegistry.h"
#include "scene/SceneManager.h"

namespace {

class DecalTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    const std::uint32_t texel = 0xFF00FF00u;
    texture_ = cache_->CreateCustomTexture(&texel, 1, 1, platform::GpuFormat::B8G8R8A8_Unorm);
    ASSERT_TRUE(texture_);
  }
  void TearDown() override {
    if (decal_ != nullptr && !decal_->IsPendingDelete()) decal_->DeleteNow();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    renderer_->GetContext()->ClearTextureSlots();
    texture_ = TextureHandle();
    cache_.reset();
    EngineRendererTest::TearDown();
  }

  Decal& MakeDecal(float lifetime, float opacity) {
    decal_ = new Decal(texture_, lifetime, opacity);
    return *decal_;
  }
  void Frame(float step) {
    engine_->GetInputManager()->step = step;
    decal_->LateUpdate();
  }

  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
  TextureHandle texture_;
  Decal* decal_ = nullptr;
};

TEST_F(DecalTest, ConstructionSetsOpacityBoundsFlagsAndName) {
  const int references = texture_->refCount.load();
  Decal& decal = MakeDecal(2.0f, 0.8f);
  // 0.8 x 255 = 204.0, truncated.
  EXPECT_EQ(decal.GetParam(0), 204.0f);
  EXPECT_EQ(decal.GetAlpha(), 204u);
  EXPECT_EQ(decal.GetKind(), TorvaSceneNode::kKindEffect);
  EXPECT_EQ(decal.GetName(), "Decal");
  EXPECT_EQ(decal.GetFlags() & 0x100010u, 0x100010u);
  EXPECT_EQ(decal.GetRemaining(), 2.0f);
  const BoundingBox bounds = decal.GetBounds();
  EXPECT_EQ(bounds.min, Vector3(-0.5f, -0.5f, 0.0f));
  EXPECT_EQ(bounds.max, Vector3(0.5f, 0.5f, 0.0f));
  // The decal holds its own reference.
  EXPECT_EQ(texture_->refCount.load(), references + 1);
  decal.DeleteNow();
  decal_ = nullptr;
  EXPECT_EQ(texture_->refCount.load(), references);
}

struct FadeCase {
  const char* name;
  float lifetime;
  std::vector<float> steps;
  bool alive;
  std::uint32_t alpha;
};

TEST_F(DecalTest, FadesOnTheGameClockAndDestroysItself) {
  const FadeCase cases[] = {
      {"no lifetime never fades", 0.0f, {1.0f, 5.0f, 100.0f}, true, 204},
      {"a quarter gone", 1.0f, {0.25f}, true, 153},
      {"paused clock keeps alpha", 1.0f, {0.0f, 0.0f, 0.0f}, true, 204},
      {"pause after fading", 2.0f, {0.5f, 0.0f}, true, 153},
      {"remaining exactly 0 destroys", 1.0f, {0.5f, 0.5f}, false, 0},
      {"overshoot destroys", 1.0f, {0.75f, 0.75f}, false, 0},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Decal& decal = MakeDecal(c.lifetime, 0.8f);
    for (float step : c.steps) Frame(step);
    EXPECT_EQ(decal.IsAlive(), c.alive);
    if (c.alive) {
      EXPECT_EQ(decal.GetAlpha(), c.alpha);
    }
    if (!decal.IsPendingDelete()) decal.DeleteNow();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    decal_ = nullptr;
  }
}

TEST_F(DecalTest, RenderDrawsTheBlendedSquareAndRestoresTheDefaults) {
  Decal& decal = MakeDecal(0.0f, 0.8f);
  RenderContext& context = *renderer_->GetContext();
  renderer_->BeginFrame(true);
  platform::HeadlessGpuDevice& device = Device();
  device.ClearRecords();
  Matrix4 world = Matrix4::FromTranslation({1.0f, 2.0f, 3.0f});
  decal.Render(world);

  ASSERT_EQ(device.GetDraws().size(), 1u);
  const platform::HeadlessDrawRecord& draw = device.GetDraws()[0];
  EXPECT_EQ(draw.count, 6u);
  EXPECT_EQ(draw.state->topology, platform::GpuTopology::TriangleList);
  EXPECT_EQ(draw.state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0], texture_->staticPart->view.get());
  // Corners 0, 1, 2, 2, 3, 0, each white at the opacity's alpha.
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->vertexBuffers[0]);
  const float expected[6][4] = {{0.5f, 0.5f, 0, 0}, {-0.5f, 0.5f, 1, 0}, {-0.5f, -0.5f, 1, 1},
                                {-0.5f, -0.5f, 1, 1}, {0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 0}};
  ASSERT_EQ(draw.state->vertexStrides[0], 24u);
  for (int i = 0; i < 6; ++i) {
    const std::size_t at = draw.state->vertexOffsets[0] + (draw.start + i) * 24u;
    ASSERT_LE(at + 24, bytes.size());
    const std::uint8_t* v = bytes.data() + at;
    EXPECT_EQ(ReadF32(v), expected[i][0]) << i;
    EXPECT_EQ(ReadF32(v + 4), expected[i][1]) << i;
    EXPECT_EQ(ReadU32(v + 12), 0xCCFFFFFFu) << i;
    EXPECT_EQ(ReadF32(v + 16), expected[i][2]) << i;
    EXPECT_EQ(ReadF32(v + 20), expected[i][3]) << i;
  }
  // The world matrix in registers 12..15.
  const ConstantBuffer& constants = context.GetConstantBuffer(kVSConst);
  EXPECT_EQ(ReadF32(constants.data.data() + 15 * 16), 1.0f);
  EXPECT_EQ(ReadF32(constants.data.data() + 15 * 16 + 4), 2.0f);

  // After the draw: slot 0 holds the default texture, depth writes on, blending off.
  EXPECT_EQ(context.GetPendingView(0), cache_->GetDefaultTexture()->staticPart->view.get());
  EXPECT_EQ(context.GetRenderState(RenderContext::kStateZWriteEnable), RenderContext::kStateOn);
  EXPECT_EQ(context.GetRenderState(RenderContext::kStateAlphaBlendEnable), RenderContext::kStateOff);
}

}  // namespace
