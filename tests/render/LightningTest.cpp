// Lightning flashes: the swell and fade on the game clock, the 640 x 480 screen positions
// and the draw, which lands at the same place on every display size.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "EngineRendererFixture.h"
#include "OrthoVertexReader.h"
#include "foundation/LittleEndian.h"
#include "platform/HeadlessGpu.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/effects/TorvaLightningFlash.h"
#include "scene/InputManager.h"
#include "scene/NodeTypeRegistry.h"

namespace {

class LightningTest : public EngineRendererTest {
 protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    engine_ = &StartEngine();
    SetTime(10.0);
  }
  void TearDown() override {
    if (flash_ != nullptr && !flash_->IsPendingDelete()) flash_->DeleteNow();
    NodeTypeRegistry::Instance().FlushPendingDeletes();
    if (renderer_ != nullptr) renderer_->GetContext()->ClearTextureSlots();
    cache_.reset();
    EngineRendererTest::TearDown();
  }

  void SetTime(double t) { engine_->GetInputManager()->gameTime = t; }
  TorvaLightningFlash& MakeFlash(float rise, float fall) {
    flash_ = new TorvaLightningFlash(0xFFFFFFFFu, rise, fall);
    return *flash_;
  }
  // The intensity the last update left, from the half width.
  float Intensity() const { return flash_->GetHalfWidth() / (1920.0f * 3.0f); }

  TorvaEngine* engine_ = nullptr;
  std::unique_ptr<TextureCache> cache_;
  TorvaLightningFlash* flash_ = nullptr;
};

TEST_F(LightningTest, SwellsAndFadesOnTheGameClockThenDestroysItself) {
  TorvaLightningFlash& flash = MakeFlash(0.1f, 0.4f);
  EXPECT_EQ(flash.GetKind(), TorvaSceneNode::kKindInterface);
  EXPECT_TRUE(flash.TestFlags(0x100000));
  EXPECT_EQ(flash.GetHalfWidth(), 0.0f);

  struct Step {
    double after;
    float intensity;
  };
  for (const Step& step : {Step{0.0, 0.0f}, Step{0.05, 0.5f}, Step{0.1, 1.0f}, Step{0.3, 0.5f}, Step{0.45, 0.125f}}) {
    SCOPED_TRACE(step.after);
    SetTime(10.0 + step.after);
    flash.LateUpdate();
    ASSERT_TRUE(flash.IsAlive());
    EXPECT_NEAR(Intensity(), step.intensity, 1e-5f);
    EXPECT_NEAR(flash.GetHalfHeight(), 1080.0f * 3.0f * step.intensity, 1e-2f);
    EXPECT_NEAR(static_cast<float>(flash.GetColour() >> 24), std::floor(step.intensity * 255.0f), 1.0f);
    EXPECT_EQ(flash.GetColour() & 0xFFFFFFu, 0xFFFFFFu);
  }
  // Gone 0.5 s after the start (the float rise and fall end it a few nanoseconds later).
  SetTime(10.5 + 1e-6);
  flash.LateUpdate();
  EXPECT_FALSE(flash.IsAlive());
}

TEST_F(LightningTest, NoRiseStartsAtFullIntensity) {
  TorvaLightningFlash& flash = MakeFlash(0.0f, 0.2f);
  flash.LateUpdate();
  EXPECT_EQ(Intensity(), 1.0f);
  EXPECT_EQ(flash.GetColour() >> 24, 255u);
}

TEST_F(LightningTest, ScreenPositionsAreGivenIn640By480Units) {
  TorvaLightningFlash& flash = MakeFlash(0.1f, 0.4f);
  EXPECT_EQ(flash.GetCenterX(), 960.0f);
  EXPECT_EQ(flash.GetCenterY(), 540.0f);
  for (const auto& [x, y, bx, by] : {std::array{320.0f, 240.0f, 960.0f, 540.0f}, std::array{0.0f, 0.0f, 0.0f, 0.0f},
                                     std::array{640.0f, 480.0f, 1920.0f, 1080.0f}}) {
    flash.SetScreenPosition(x, y);
    EXPECT_EQ(flash.GetCenterX(), bx);
    EXPECT_EQ(flash.GetCenterY(), by);
  }
}

// Where the draw's Orthographic constants put a base-unit point, in clip space.
std::array<float, 2> ToClip(const RenderContext& context, float x, float y) {
  const std::uint8_t* c = context.GetConstantBuffer(kVSConst).data.data();
  const auto reg = [c](int r, int i) { return ReadF32(c + r * 16 + i * 4); };
  const float sx = x * reg(47, 2) + reg(47, 0);
  const float sy = y * reg(47, 3) + reg(47, 1);
  // Row vector (sx, sy, 0, 1) times the rows of register 8.
  return {sx * reg(8, 0) + sy * reg(9, 0) + reg(11, 0), sx * reg(8, 1) + sy * reg(9, 1) + reg(11, 1)};
}

TEST_F(LightningTest, TheCentreLandsInTheMiddleOfEveryDisplaySize) {
  for (const auto& [w, h] : {std::array{640, 480}, std::array{1280, 720}, std::array{800, 600}}) {
    SCOPED_TRACE(w);
    cache_.reset();
    renderer_.reset();
    MakeRenderer(kDisplayModeWindowed, 2, w, h);
    cache_ = std::make_unique<TextureCache>(renderer_->GetDevice());
    RenderContext& context = *renderer_->GetContext();
    renderer_->BeginFrame(true);
    context.SetDepthTest(true);
    SetTime(10.0);
    TorvaLightningFlash flash(0xFFFFFFFFu, 0.1f, 0.4f);
    flash.SetScreenPosition(160.0f, 120.0f);  // a quarter of the way in
    SetTime(10.05);
    flash.LateUpdate();
    Device().ClearRecords();
    flash.Render(Matrix4());

    ASSERT_EQ(Device().GetDraws().size(), 1u);
    const platform::HeadlessDrawRecord& draw = Device().GetDraws()[0];
    EXPECT_EQ(draw.state->topology, platform::GpuTopology::TriangleStrip);
    EXPECT_EQ(draw.state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0],
              cache_->GetCircleTexture()->staticPart->view.get());
    const std::vector<OrthoVertex> vertices = ReadOrthoVertices(draw);
    ASSERT_EQ(vertices.size(), 4u);
    // The strip's centre in base units is (480, 270); on screen, a quarter of the way in.
    const float cx = (vertices[0].x + vertices[3].x) * 0.5f;
    const float cy = (vertices[0].y + vertices[3].y) * 0.5f;
    EXPECT_FLOAT_EQ(cx, 480.0f);
    EXPECT_FLOAT_EQ(cy, 270.0f);
    const std::array<float, 2> clip = ToClip(context, cx, cy);
    EXPECT_NEAR(clip[0], -0.5f, 1e-5f);
    EXPECT_NEAR(clip[1], 0.5f, 1e-5f);
    // Half the size of three base screens at intensity 0.5: one and a half screens each side.
    const std::array<float, 2> corner = ToClip(context, vertices[3].x, vertices[3].y);
    EXPECT_NEAR(corner[0] - clip[0], 3.0f, 1e-4f);
    EXPECT_NEAR(clip[1] - corner[1], 3.0f, 1e-4f);
    EXPECT_EQ(vertices[0].colour >> 24, 127u);

    // Depth test as before, blending off, slot 0 back to the default texture.
    EXPECT_TRUE(context.GetDepthStencilDesc().depthEnable);
    EXPECT_EQ(context.GetRenderState(RenderContext::kStateAlphaBlendEnable), RenderContext::kStateOff);
    EXPECT_EQ(context.GetPendingView(0), cache_->GetDefaultTexture()->staticPart->view.get());
  }
}

}  // namespace
