/*
 * Checks three screen effects: the Gaussian blur, the ghost composite and the heat shimmer's
 * bounds. The kernel and quad tests need no device and compare computed tables with closed
 * formulas. The drawing tests start an engine on the headless device, run an effect and read back
 * its recorded draws, vertex bytes, constant registers and the state it leaves behind. Render
 * targets come from a shared pool, so those tests also check that each effect frees the targets it
 * borrowed. The mirror flag and mirror plane are shared state and are put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "EngineRendererFixture.h"
#include "foundation/LittleEndian.h"
#include "foundation/math/BoundingBox.h"
#include "platform/HeadlessGpu.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/effects/GaussianBlur.h"
#include "render/effects/HeatShimmer.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RenderTarget.h"
#include "render/shaders/ShaderConstants.h"
#include "render/effects/SpookyEffect.h"
#include "scene/TorvaCamera.h"

namespace {

// Mirrors the packed layout: three floats, a colour and two floats, 12 + 4 + 8 = 24 bytes.
struct PostQuadCorner {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};

// The 24-byte vertices a recorded draw took from its vertex buffer.
std::vector<PostQuadCorner> ReadPostQuad(const platform::HeadlessDrawRecord& draw) {
  std::vector<PostQuadCorner> out;
  // A draw without recorded state or vertex buffer gives an empty list, not an error, so a test
  // that needs the corners has to check the size.
  if (draw.state == nullptr || draw.state->vertexBuffers[0] == nullptr) return out;
  const std::span<std::uint8_t> bytes = platform::HeadlessGpuBytes(draw.state->vertexBuffers[0]);
  const std::uint32_t stride = draw.state->vertexStrides[0];
  for (std::uint32_t i = 0; i < draw.count; ++i) {
    // The first vertex of the draw counts towards the position. With buffer offset 0, start 6 and
    // stride 24, vertex 1 lies at byte 168.
    const std::size_t at = draw.state->vertexOffsets[0] + std::size_t{draw.start + i} * stride;
    // Reading stops at the first vertex that does not fit in the buffer, and those read so far are
    // returned.
    if (stride < 24 || at + 24 > bytes.size()) break;
    const std::uint8_t* p = bytes.data() + at;
    out.push_back({ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadU32(p + 12), ReadF32(p + 16), ReadF32(p + 20)});
  }
  return out;
}

// A register is 16 bytes with four components of 4 bytes each, so register 33, component 0, is at
// byte 528. Nothing checks the range; the register must lie within the buffer.
float PostRegister(const RenderContext& context, int buffer, int reg, int component) {
  const std::vector<std::uint8_t>& data = context.GetConstantBuffer(buffer).data;
  return ReadF32(data.data() + reg * 16 + component * 4);
}

// Reads the same position as PostRegister but keeps the bits as an integer, for constants that are
// not stored as floats.
std::int32_t RegisterInt(const RenderContext& context, int buffer, int reg, int component) {
  const std::vector<std::uint8_t>& data = context.GetConstantBuffer(buffer).data;
  return static_cast<std::int32_t>(ReadU32(data.data() + reg * 16 + component * 4));
}

// --- Kernel tables ---

TEST(PostEffectsGaussianTables, RadiusTenSharpnessOneIsANormalisedSymmetricBell) {
  GaussianBlur blur;
  blur.ComputeGaussianWeights(10, 1.0f);
  ASSERT_EQ(blur.radius, 10);
  // Ten taps on each side and one in the middle: 2 * 10 + 1 = 21.
  ASSERT_EQ(blur.tapCount, 21);

  // exp(-x^2 / 2 sigma^2) / sum, sigma = 10.
  double total = 0.0;
  // The expected total is summed in double on its own, so the weights are checked against the
  // formula and not against themselves. The divisor 200 is 2 * 10 * 10.
  for (int x = -10; x <= 10; ++x) total += std::exp(-(x * x) / 200.0);
  float sum = 0.0f;
  for (int x = -10; x <= 10; ++x) {
    const float w = blur.weights[x + 10][0];
    EXPECT_NEAR(w, std::exp(-(x * x) / 200.0) / total, 1e-6) << "tap " << x;
    // Tap x sits at index x + 10, so its mirror image is at 10 - x: tap -10 at index 0 pairs with
    // tap 10 at index 20.
    EXPECT_FLOAT_EQ(w, blur.weights[10 - x][0]) << "tap " << x;
    if (x != 0) {
      EXPECT_LT(w, blur.weights[10][0]);
    }
    sum += w;
  }
  EXPECT_NEAR(sum, 1.0f, 1e-5f);
  // Index 21 is the first entry after the last tap and must stay zero.
  EXPECT_EQ(blur.weights[21][0], 0.0f);
}

TEST(PostEffectsGaussianTables, RadiusIsHeldToTheShaderTables) {
  struct Case {
    int radius;
    int expectedRadius;
    int expectedTaps;
  };
  // The radius is held to 0..15 before the taps are counted: 40 becomes 15 and gives 31 taps,
  // while -3 becomes 0 and gives a single one.
  for (const Case& c : {Case{0, 0, 1}, Case{-3, 0, 1}, Case{15, 15, 31}, Case{40, 15, 31}}) {
    GaussianBlur blur;
    blur.ComputeGaussianWeights(c.radius, 1.0f);
    EXPECT_EQ(blur.radius, c.expectedRadius) << c.radius;
    EXPECT_EQ(blur.tapCount, c.expectedTaps) << c.radius;
    ASSERT_LE(blur.tapCount, GaussianBlur::kMaxGaussianTableSize);
    float sum = 0.0f;
    for (int i = 0; i < blur.tapCount; ++i) {
      EXPECT_TRUE(std::isfinite(blur.weights[i][0]));
      sum += blur.weights[i][0];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << c.radius;
  }
  // A radius of zero leaves one tap that must carry the whole weight, exactly 1, so that such a
  // blur copies the picture unchanged.
  GaussianBlur one;
  one.ComputeGaussianWeights(0, 1.0f);
  EXPECT_EQ(one.weights[0][0], 1.0f);
}

TEST(PostEffectsGaussianTables, DegenerateSharpnessStillSumsToOne) {
  // Zero, negative and huge sharpness could each drive the exponent or the sum to a value that is
  // not finite. The weights must stay finite and still add up to 1, or the picture would change
  // brightness.
  for (float s : {0.0f, -1.0f, 1e30f}) {
    GaussianBlur blur;
    blur.ComputeGaussianWeights(4, s);
    float sum = 0.0f;
    for (int i = 0; i < blur.tapCount; ++i) {
      EXPECT_TRUE(std::isfinite(blur.weights[i][0])) << s;
      sum += blur.weights[i][0];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << s;
  }
}

TEST(PostEffectsGaussianTables, OffsetsStepOneTexelAlongEachAxis) {
  GaussianBlur blur;
  // This call fixes the radius at 2; the offsets call takes only the buffer size and relies on it.
  blur.ComputeGaussianWeights(2, 1.0f);
  blur.ComputeGaussianOffsets(100, 50);
  for (int x = -2; x <= 2; ++x) {
    const auto& h = blur.horizontalOffsets[x + 2];
    const auto& v = blur.verticalOffsets[x + 2];
    // On a buffer of 100 by 50, tap 2 moves 0.02 across in one table and 0.04 down in the other.
    // The other component stays zero, so each pass blurs along one axis.
    EXPECT_FLOAT_EQ(h[0], x / 100.0f);
    EXPECT_EQ(h[1], 0.0f);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], x / 50.0f);
  }
  // Five taps fill indices 0 to 4, so index 5 is the first unused entry.
  EXPECT_EQ(blur.horizontalOffsets[5][0], 0.0f);
}

TEST(PostEffectsQuad, SixVerticesCoverTheRectangleWithItsTextureCoordinates) {
  QuadVertex quad[6];
  // The corners run from (20, 10) to (60, 40) in a buffer of 80 by 50, which gives u from 0.25 to
  // 0.75 and v from 0.2 to 0.8.
  BuildQuadVertices(quad, QuadRect{20.0f, 10.0f, 60.0f, 40.0f, 0.5f}, 80, 50, 0x12345678u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const QuadVertex& v : quad) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.colour, 0x12345678u);
    EXPECT_FLOAT_EQ(v.u, v.x / 80.0f);
    EXPECT_FLOAT_EQ(v.v, v.y / 50.0f);
  }
  EXPECT_EQ(minX, 20.0f);
  EXPECT_EQ(maxX, 60.0f);
  EXPECT_EQ(minY, 10.0f);
  EXPECT_EQ(maxY, 40.0f);
  // Two triangles that do not overlap: the signed areas add up to the rectangle's.
  const auto area = [](const QuadVertex& a, const QuadVertex& b, const QuadVertex& c) {
    // The cross product of two edges is twice the signed area of the triangle, hence the division
    // by 2 below.
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  };
  const float a0 = area(quad[0], quad[1], quad[2]);
  const float a1 = area(quad[3], quad[4], quad[5]);
  // With opposite winding, culling would drop one half of the quad, and the two areas would cancel
  // instead of adding up to 1200.
  EXPECT_GT(a0 * a1, 0.0f);  // same winding
  EXPECT_FLOAT_EQ(std::fabs(a0 + a1) / 2.0f, 40.0f * 30.0f);

  std::uint8_t bytes[6 * 24];
  PackQuadVertices(quad, bytes);
  // Vertex 1 starts at byte 24 with its colour 12 bytes further on. The last check reads v of
  // vertex 5 at 5 * 24 + 20 = 140, the final float of the buffer.
  EXPECT_EQ(ReadF32(bytes + 24 + 0), quad[1].x);
  EXPECT_EQ(ReadU32(bytes + 24 + 12), 0x12345678u);
  EXPECT_EQ(ReadF32(bytes + 5 * 24 + 20), quad[5].v);
}

// --- Blur and ghost composite on the headless device ---

class PostEffectsDrawTest : public EngineRendererTest {
protected:
  void SetUp() override {
    EngineRendererTest::SetUp();
    // The window size is requested before the engine starts. The tests then use the scene size
    // that the renderer reports and do not assume 320 by 180.
    SetDisplayModeRequest(kDisplayModeWindowed, 2, 0, 0, 320, 180);
    engine_ = &StartEngine();
    context_ = renderer_->GetContext();
    width_ = renderer_->GetSceneWidth();
    height_ = renderer_->GetSceneHeight();
  }

  void TearDown() override {
    // Cleared here and not in the tests, so a test that stops at a failed assertion cannot leave
    // the mirror pass on for the next one.
    GetRenderLayerList().mirrorPass = false;
    if (engine_ != nullptr) engine_->SetActiveCamera(nullptr);
    EngineRendererTest::TearDown();
  }

  const RenderTarget* FindPooled(std::uint32_t flags) {
    // The pool hands out a free target of the same size and flags first.
    RenderTarget* probe = renderer_->AcquireRenderTarget(width_, height_, flags);
    // Acquiring marked the target as taken, so it is freed at once and the probe leaves the pool
    // as it was. If no free target matched, the pool would grow, which the caller checks.
    probe->inUse = false;
    return probe;
  }

  TorvaEngine* engine_ = nullptr;
  RenderContext* context_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

TEST_F(PostEffectsDrawTest, BlurDrawsHorizontallyIntoATemporaryAndVerticallyBackIntoTheSource) {
  RenderTarget* source = renderer_->AcquireRenderTarget(width_, height_, RenderTarget::kColor | RenderTarget::kDepthStencil);
  GaussianBlur blur;
  // Only radius and sharpness are set here; Blur has to fill the weight and offset tables itself.
  blur.radius = 10;
  blur.sharpness = 1.0f;
  BuildQuadVertices(blur.passQuad, QuadRect{10.0f, 10.0f, 100.0f, 80.0f}, width_, height_);
  // The clear quad is made white on purpose. The zero colour seen in the first draw then has to
  // come from Blur and not from this setup.
  BuildQuadVertices(blur.clearQuad, QuadRect{20.0f, 20.0f, 100.0f, 80.0f}, width_, height_, 0xFFFFFFFFu);
  // Taken after the source was acquired, so the only growth counted is the blur's temporary.
  const std::size_t poolBefore = renderer_->GetRenderTargetPoolSize();
  Device().ClearRecords();

  EXPECT_EQ(&blur.Blur(*source), source);

  // One temporary joined the pool and is free again; the source is still the owner's.
  ASSERT_EQ(renderer_->GetRenderTargetPoolSize(), poolBefore + 1);
  const RenderTarget* temporary = FindPooled(RenderTarget::kColor);
  // An unchanged size proves that the probe found the temporary itself, already free, and did not
  // create a new target.
  EXPECT_EQ(renderer_->GetRenderTargetPoolSize(), poolBefore + 1);
  EXPECT_TRUE(source->inUse);
  EXPECT_EQ(blur.targetWidth, width_);
  EXPECT_EQ(blur.targetHeight, height_);

  const auto& draws = Device().GetDraws();
  ASSERT_EQ(draws.size(), 3u);
  const auto pixelView = [](const platform::HeadlessDrawRecord& d) {
    return d.state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0];
  };
  // Clear quad: transparent black into the temporary, without depth.
  EXPECT_EQ(draws[0].state->renderTargets[0], temporary->GetColorTargetView());
  EXPECT_EQ(draws[0].state->depthStencil, nullptr);
  for (const PostQuadCorner& v : ReadPostQuad(draws[0])) EXPECT_EQ(v.colour, 0u);
  // Horizontal: the source read into the temporary with vertex alpha 0.
  EXPECT_EQ(draws[1].state->renderTargets[0], temporary->GetColorTargetView());
  EXPECT_EQ(pixelView(draws[1]), source->GetColorShaderView());
  // Vertical: the temporary read back into the source, with its depth, vertex alpha 0xFF.
  EXPECT_EQ(draws[2].state->renderTargets[0], source->GetColorTargetView());
  EXPECT_EQ(draws[2].state->depthStencil, source->GetDepthView());
  EXPECT_EQ(pixelView(draws[2]), temporary->GetColorShaderView());
  const std::vector<PostQuadCorner> horizontal = ReadPostQuad(draws[1]);
  const std::vector<PostQuadCorner> vertical = ReadPostQuad(draws[2]);
  ASSERT_EQ(horizontal.size(), 6u);
  ASSERT_EQ(vertical.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(horizontal[i].colour, 0x00000000u);
    EXPECT_EQ(vertical[i].colour, 0xFF000000u);
    // Both passes use the positions and texture coordinates of passQuad and differ only in vertex
    // colour.
    EXPECT_EQ(horizontal[i].x, blur.passQuad[i].x);
    EXPECT_EQ(vertical[i].v, blur.passQuad[i].v);
  }
  // Both passes sample with clamping; afterwards slot 0 wraps again.
  const platform::GpuSamplerDesc& after = context_->GetSamplerSlot(0).desc;
  EXPECT_EQ(after.addressU, 1u);
  EXPECT_EQ(after.addressV, 1u);
  // The sampler index packs the three address modes as base-4 digits, each stored as mode minus
  // one, so clamp gives the digit 2. With addressW at 1 the index is 32 + 8 + 0 = 40.
  platform::GpuSamplerState* clamp = renderer_->GetSamplerState(2 * 16 + 2 * 4 + static_cast<int>(after.addressW - 1));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(draws[i].state->Stage(platform::GpuShaderStage::Pixel).samplers[0], clamp);
  EXPECT_EQ(context_->GetBoundTechnique(), kTechniqueOrtho3DOneTexture);
  EXPECT_EQ(context_->GetBoundPixelShader(), kPixelShaderGaussianBlur);

  // The kernel block: size, switch, buffer size, then 21 entries of each 32-entry table.
  EXPECT_EQ(RegisterInt(*context_, kPSGaussianConst, 0, 0), 21);
  EXPECT_EQ(RegisterInt(*context_, kPSGaussianConst, 0, 1), 1);
  EXPECT_EQ(PostRegister(*context_, kPSGaussianConst, 0, 2), static_cast<float>(width_));
  EXPECT_EQ(PostRegister(*context_, kPSGaussianConst, 0, 3), static_cast<float>(height_));
  // The tables start at registers 1, 33 and 65, each 32 registers after the one before. Horizontal
  // offsets are in the first component and vertical ones in the second.
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(PostRegister(*context_, kPSGaussianConst, 1 + i, 0), blur.weights[i][0]);
    EXPECT_EQ(PostRegister(*context_, kPSGaussianConst, 33 + i, 0), blur.horizontalOffsets[i][0]);
    EXPECT_EQ(PostRegister(*context_, kPSGaussianConst, 65 + i, 1), blur.verticalOffsets[i][1]);
  }
  // Register 22 follows the last of the 21 weights and must hold zero.
  EXPECT_EQ(PostRegister(*context_, kPSGaussianConst, 1 + 21, 0), 0.0f);

  // The frame goes on in the scene target with the depth test on.
  EXPECT_EQ(context_->GetCurrentTarget(), renderer_->GetSceneTarget());
  EXPECT_TRUE(context_->GetDepthStencilDesc().depthEnable);
}

TEST_F(PostEffectsDrawTest, CaptureTakesTwoClearedSceneSizedTargets) {
  GetRenderLayerList().mirrorPass = true;
  // Stencil is switched on first so that both steps can be seen: BeginCapture turns it off, and
  // DrawComposite brings it back.
  context_->SetRenderState(RenderContext::kStateStencilEnable, 1);
  SpookyEffect spooky;
  // The colour is written as alpha, red, green, blue, while the texture stores blue first, so its
  // bytes read back as 30, 20, 10, 00.
  spooky.clearColour = 0x00102030u;
  spooky.BeginCapture();

  for (RenderTarget* target : spooky.captureTargets) {
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->inUse);
    EXPECT_EQ(target->GetWidth(), width_);
    EXPECT_EQ(target->GetHeight(), height_);
    EXPECT_EQ(target->GetFlags(), RenderTarget::kColor | RenderTarget::kDepthStencil);
  }
  EXPECT_NE(spooky.captureTargets[0], spooky.captureTargets[1]);
  EXPECT_EQ(context_->GetCurrentTarget(), spooky.captureTargets[0]);
  EXPECT_EQ(Device().GetBoundState().depthStencil, spooky.captureTargets[0]->GetDepthView());
  EXPECT_EQ(context_->GetRenderState(RenderContext::kStateStencilEnable), 0u);
  const std::span<std::uint8_t> texel = platform::HeadlessGpuBytes(spooky.captureTargets[0]->GetColorTexture());
  ASSERT_GE(texel.size(), 4u);
  EXPECT_EQ(texel[0], 0x30);  // B8G8R8A8
  EXPECT_EQ(texel[1], 0x20);
  EXPECT_EQ(texel[2], 0x10);
  EXPECT_EQ(texel[3], 0x00);

  // A capture is closed by its composite, which also frees the two targets; without it they would
  // stay in use.
  spooky.DrawComposite(1.0f, Vector3{0.0f, 0.0f, 5.0f});
  EXPECT_EQ(context_->GetRenderState(RenderContext::kStateStencilEnable), 1u);
}

TEST_F(PostEffectsDrawTest, CompositeBlendsByModeAndReleasesBothTargets) {
  struct Case {
    std::int32_t blendMode;
    // Modes 1 and 3 add the ghost to the scene with a destination factor of One, while 0 and 2
    // blend it by alpha. The source factor is SrcAlpha for all four.
    std::uint32_t destBlend;
  };
  // The model node stores 1 for an additive ghost.
  for (const Case& c : {Case{0, platform::GpuBlend::InvSrcAlpha}, Case{1, platform::GpuBlend::One},
                        Case{2, platform::GpuBlend::InvSrcAlpha}, Case{3, platform::GpuBlend::One}}) {
    SCOPED_TRACE(c.blendMode);
    SpookyEffect spooky;
    spooky.blendMode = c.blendMode;
    spooky.BeginCapture();
    // The pointers are copied because DrawComposite sets the array entries to null, and the
    // targets are still needed to check that they were freed.
    RenderTarget* first = spooky.captureTargets[0];
    RenderTarget* second = spooky.captureTargets[1];
    Device().ClearRecords();
    spooky.DrawComposite(0.5f, Vector3{0.0f, 0.0f, 5.0f});

    const auto& draws = Device().GetDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].state->renderTargets[0], renderer_->GetSceneTarget()->GetColorTargetView());
    EXPECT_EQ(draws[0].state->Stage(platform::GpuShaderStage::Pixel).shaderResources[0], first->GetColorShaderView());
    EXPECT_EQ(context_->GetBoundTechnique(), kTechniqueSpooky);
    EXPECT_EQ(context_->GetBoundPixelShader(), kPixelShaderSpooky);
    EXPECT_EQ(context_->GetRenderState(RenderContext::kStateSrcBlend), platform::GpuBlend::SrcAlpha);
    EXPECT_EQ(context_->GetRenderState(RenderContext::kStateDestBlend), c.destBlend);
    // Opacity 0.5 becomes the vertex alpha: 0.5 * 255 = 127.5 is cut to 127, or 0x7F, over a white
    // colour.
    for (const PostQuadCorner& v : ReadPostQuad(draws[0])) EXPECT_EQ(v.colour, 0x7FFFFFFFu);

    EXPECT_FALSE(first->inUse);
    EXPECT_FALSE(second->inUse);
    EXPECT_EQ(spooky.captureTargets[0], nullptr);
    EXPECT_EQ(spooky.captureTargets[1], nullptr);
    // Blending, depth writes, culling and sampler 3 must return to their usual values, or the next
    // thing drawn would inherit the ghost's settings.
    EXPECT_EQ(context_->GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
    EXPECT_EQ(context_->GetRenderState(RenderContext::kStateZWriteEnable), 1u);
    EXPECT_EQ(context_->GetCullMode(), 3);
    EXPECT_EQ(context_->GetSamplerSlot(3).desc.addressU, 1u);
  }
}

TEST_F(PostEffectsDrawTest, CompositeQuadCoversTheViewAtTheNodeDepth) {
  TorvaCamera camera;
  // The camera stands at z = -3 and the node at z = 7, so the quad has to lie 10 units ahead in
  // view space.
  camera.SetPosition({1.0f, 2.0f, -3.0f});
  camera.SetFieldOfView(1.2f);
  camera.SetAspectRatio(16.0f / 9.0f);
  engine_->SetActiveCamera(&camera);
  context_->projectionMatrix = camera.GetProjectionMatrix();

  SpookyEffect spooky;
  spooky.BeginCapture();
  Device().ClearRecords();
  spooky.DrawComposite(2.0f, Vector3{1.0f, 2.0f, 7.0f});  // 10 ahead; opacity held to 1

  ASSERT_EQ(Device().GetDraws().size(), 1u);
  const std::vector<PostQuadCorner> quad = ReadPostQuad(Device().GetDraws()[0]);
  ASSERT_EQ(quad.size(), 6u);
  const Matrix4 projection = camera.GetProjectionMatrix();
  for (const PostQuadCorner& v : quad) {
    EXPECT_NEAR(v.z, 10.0f, 1e-4f);
    // An opacity of 2 is held to 1 before scaling; 510 would not fit in the alpha byte.
    EXPECT_EQ(v.colour >> 24, 0xFFu);
    // The corners are in view space, so the projection alone takes them to clip space. The
    // division by w then has to give -1 or 1 on both axes.
    const Vector4 clip = projection.TransformVector4(Vector4{v.x, v.y, v.z, 1.0f});
    // Each corner lands on a corner of the screen, with the texel of that corner.
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    EXPECT_NEAR(std::fabs(ndcX), 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(ndcY), 1.0f, 1e-4f);
    // Texture coordinates are in texels, not 0 to 1: the left edge at -1 gives 0 and the right
    // edge at 1 gives the full width. The vertical one is flipped, because clip space points up
    // and texture rows run down.
    EXPECT_NEAR(v.u, (ndcX + 1.0f) / 2.0f * static_cast<float>(width_), 1e-2f);
    EXPECT_NEAR(v.v, (1.0f - ndcY) / 2.0f * static_cast<float>(height_), 1e-2f);
  }
  const int sizeRegister = FindShaderConstantRegister(kVSConst, "gSpookyRenderTargetSize");
  EXPECT_EQ(PostRegister(*context_, kVSConst, sizeRegister, 0), static_cast<float>(width_));
  EXPECT_EQ(PostRegister(*context_, kVSConst, sizeRegister, 1), static_cast<float>(height_));
  const int viewProj = FindShaderConstantRegister(kVSConst, "gMatViewProj");
  // The matrix is expected to be the projection without a view part, as the quad is already in
  // view space. A diagonal entry reads the same whether or not the matrix is stored transposed.
  EXPECT_EQ(PostRegister(*context_, kVSConst, viewProj + 1, 1), projection.m[1][1]);
}

TEST_F(PostEffectsDrawTest, MirrorPassPlacesTheQuadAtTheReflectedDepth) {
  TorvaCamera camera;  // at the origin looking along +Z
  engine_->SetActiveCamera(&camera);
  // The node at z = 5 is 15 units in front of the plane, so its reflection lies 15 behind it: 5 -
  // 2 * (5 - 20) = 35.
  SpookyEffect::SetMirrorPlane(Vector4{0.0f, 0.0f, 1.0f, -20.0f});  // the plane z = 20
  GetRenderLayerList().mirrorPass = true;

  SpookyEffect spooky;
  spooky.BeginCapture();
  Device().ClearRecords();
  spooky.DrawComposite(1.0f, Vector3{0.0f, 0.0f, 5.0f});
  // The plane is static and shared by all effects, so it is replaced before the first assertion
  // that could end the test early.
  SpookyEffect::SetMirrorPlane(Vector4{0.0f, 1.0f, 0.0f, 0.0f});

  ASSERT_EQ(Device().GetDraws().size(), 1u);
  for (const PostQuadCorner& v : ReadPostQuad(Device().GetDraws()[0])) EXPECT_NEAR(v.z, 35.0f, 1e-3f);
}

// --- Heat shimmer ---

TEST(PostEffectsHeatShimmer, ExtentSetsTheBoxOfItsMagnitudes) {
  HeatShimmer shimmer(Vector3{1.0f, 2.0f, 3.0f});
  EXPECT_EQ(shimmer.GetKind(), TorvaSceneNode::kKindEffect);
  EXPECT_EQ(shimmer.GetExtent(), (Vector3{1.0f, 2.0f, 3.0f}));
  // A new shimmer has empty texture handles, so it can be built without a device.
  for (const TextureHandle& texture : shimmer.textures) EXPECT_FALSE(texture);
  const BoundingBox initial = shimmer.GetBounds();

  // The sign of each component is kept in the extent but ignored for the box: -2 still gives x
  // from -2 to 2. Without the magnitudes, min and max would swap on the negative axes.
  shimmer.SetExtent(Vector3{-2.0f, 3.0f, -4.0f});
  EXPECT_EQ(shimmer.GetExtent(), (Vector3{-2.0f, 3.0f, -4.0f}));
  const BoundingBox bounds = shimmer.GetBounds();
  EXPECT_EQ(bounds.min, (Vector3{-2.0f, -3.0f, -4.0f}));
  EXPECT_EQ(bounds.max, (Vector3{2.0f, 3.0f, 4.0f}));
  // The box must follow the new extent at once and not keep the one made by the constructor.
  EXPECT_NE(initial.max, bounds.max);
}

}  // namespace
