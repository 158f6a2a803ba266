// The scene renderer's heat-shimmer pass on the headless recorder: which shimmers it draws,
// the one copy of the frame they share, the states and textures of their draws, and the
// constants their parameters become.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SceneRendererTestFixture.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RenderTarget.h"
#include "render/effects/HeatShimmer.h"
#include "render/shaders/BuiltInShaders.h"
#include "scene/InputManager.h"

namespace {

// Places shimmer nodes in a headless scene, draws a frame and reads back the recorded draws, the
// copy count and the shader constants. Frame clears the device's records before it renders, so
// ShimmerDraws and Copies speak of the latest frame alone, plus any pass run by hand after it.
// Most cases change the nodes or the renderer's flags between frames. The texture case at the end
// needs no device and checks the generated pixels directly.
class SceneShimmer : public SceneRendererTest {
 protected:
  void SetUp() override {
    SceneRendererTest::SetUp();
    Device().SetRecordDraws(true);
  }
  void TearDown() override {
    // The layer list lives outside the fixture, so a flag left set by a case that stopped early
    // would reach the next test.
    GetRenderLayerList().mirrorPass = false;
    SceneRendererTest::TearDown();
  }

  // The fixture owns the node; the pointer is borrowed. A size of 0.5 gives the extents (0.5,
  // 0.25, -0.5), and a size of 0 gives a shimmer with no area.
  HeatShimmer* Shimmer(const Vector3& position, float size = 0.5f) {
    HeatShimmer* shimmer = Add(std::make_unique<HeatShimmer>(Vector3(size, size * 0.5f, -size)));
    shimmer->SetPosition(position);  // placed by hand: this case tests one behaviour alone
    return shimmer;
  }

  void Frame() {
    // This also sets the copy count back to zero, which is why a case can expect exactly one copy
    // after a second frame.
    Device().ClearRecords();
    View();
    scene_->Render();
  }

  // The frame's shimmer draws: those made through the shimmer's geometry shader.
  std::vector<const platform::HeadlessDrawRecord*> ShimmerDraws() {
    const platform::GpuGeometryShader* shader = GetGeometryShader(kGeometryShaderHeatShimmer)->shader.get();
    // The pointers lead into the device's own records, so they are to be used before the next
    // Frame clears them.
    std::vector<const platform::HeadlessDrawRecord*> out;
    for (const platform::HeadlessDrawRecord& draw : Device().GetDraws()) {
      // A draw without a geometry shader holds null here, so without the null test a missing
      // shimmer shader would match every ordinary draw.
      if (shader != nullptr && draw.state->geometryShader == shader) out.push_back(&draw);
    }
    return out;
  }

  std::uint64_t Copies() const { return platform::AsHeadless(renderer_->GetDevice())->GetStats().copies; }
};

TEST_F(SceneShimmer, ShimmersInViewShareOneCopyOfTheFrameAndDrawOverItBlended) {
  // Without the shader ShimmerDraws finds nothing, so the case stops here with a clearer failure
  // than a wrong draw count.
  ASSERT_NE(GetGeometryShader(kGeometryShaderHeatShimmer)->shader, nullptr);
  HeatShimmer* near = Shimmer(Vector3(0.0f, 0.0f, 6.0f));
  HeatShimmer* far = Shimmer(Vector3(0.5f, 0.0f, 9.0f));
  HeatShimmer* behind = Shimmer(Vector3(0.0f, 0.0f, -6.0f));
  HeatShimmer* hidden = Shimmer(Vector3(0.0f, 0.0f, 7.0f));
  hidden->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  HeatShimmer* empty = Shimmer(Vector3(0.0f, 0.0f, 7.0f), 0.0f);
  // Its quad reaches into view though its centre is outside the left plane.
  HeatShimmer* edge = Shimmer(Vector3(-7.5f, 0.0f, 6.0f), 2.5f);
  // The counterpart of the edge case: further left and only 0.5 in size, so no part of it reaches
  // into view.
  HeatShimmer* wide = Shimmer(Vector3(-9.5f, 0.0f, 6.0f), 0.5f);
  // A drawn shimmer takes this number from the root as its last drawn frame, which tells the drawn
  // nodes from the skipped ones below.
  root_->SetLastDrawnFrame(5);

  Frame();
  EXPECT_EQ(Copies(), 1u);
  const std::vector<const platform::HeadlessDrawRecord*> draws = ShimmerDraws();
  // The near, far and edge shimmers; the other four are skipped.
  ASSERT_EQ(draws.size(), 3u);
  RenderTarget* scene = renderer_->GetSceneTarget();
  platform::GpuShaderResourceView* copy = draws[0]->state->Stage(platform::GpuShaderStage::Pixel).shaderResources[2];
  ASSERT_NE(copy, nullptr);
  // The scene's colour target is being drawn to, so the shader has to read the frame from a
  // separate texture.
  EXPECT_NE(copy, scene->GetColorShaderView());
  for (const platform::HeadlessDrawRecord* draw : draws) {
    const platform::HeadlessBoundState& state = *draw->state;
    EXPECT_EQ(draw->call, platform::HeadlessCall::Draw);
    // One point per shimmer: the geometry shader builds the quad from it.
    EXPECT_EQ(draw->count, 1u);
    EXPECT_EQ(state.topology, platform::GpuTopology::PointList);
    EXPECT_EQ(state.vertexShader, GetVertexTechnique(kTechniqueHeatShimmer)->vertexShader.get());
    EXPECT_EQ(state.pixelShader, GetPixelShader(kPixelShaderHeatShimmer)->shader.get());
    const platform::HeadlessStageState& pixel = state.Stage(platform::GpuShaderStage::Pixel);
    // Each draw is compared with the near shimmer's textures, which proves that the shimmers share
    // one pair.
    EXPECT_EQ(pixel.shaderResources[0], GetTextureView(near->textures[0].Get()));
    EXPECT_EQ(pixel.shaderResources[1], GetTextureView(near->textures[1].Get()));
    EXPECT_EQ(pixel.shaderResources[2], copy);
    EXPECT_EQ(state.renderTargets[0], scene->GetColorTargetView());
    const platform::GpuRenderTargetBlendDesc& blend = state.blendState->GetDesc().renderTarget[0];
    EXPECT_TRUE(blend.blendEnable);
    EXPECT_EQ(blend.srcBlend, platform::GpuBlend::SrcAlpha);
    EXPECT_EQ(blend.destBlend, platform::GpuBlend::InvSrcAlpha);
    EXPECT_TRUE(state.depthStencilState->GetDesc().depthEnable);
    // Depth is tested but not written: nearer solid things hide a shimmer, while the shimmer
    // itself hides nothing drawn later.
    EXPECT_EQ(state.depthStencilState->GetDesc().depthWriteMask, platform::GpuDepthWrite::Zero);
    EXPECT_EQ(state.rasterizerState->GetDesc().cullMode, platform::GpuCull::None);
  }
  // The normals and the mask are the ones made in code, told apart from the default texture.
  ASSERT_TRUE(near->textures[0] && near->textures[1]);
  EXPECT_NE(near->textures[0].Get(), near->textures[1].Get());
  EXPECT_EQ(far->textures[0].Get(), near->textures[0].Get());
  // The frame's copy is bound by the pass and is not kept in the node's third slot.
  EXPECT_FALSE(near->textures[2]);
  for (const HeatShimmer* drawn : {near, far, edge}) EXPECT_EQ(drawn->GetLastDrawnFrame(), 5u);
  for (const HeatShimmer* skipped : {behind, hidden, empty, wide}) {
    EXPECT_NE(skipped->GetLastDrawnFrame(), 5u);
    // Textures are filled in only for a shimmer that gets drawn, so a skipped one still has none.
    EXPECT_FALSE(skipped->textures[0]);
  }

  // The frame's copy is read through a clamped sampler.
  const platform::GpuSamplerState* sampler = draws[0]->state->Stage(platform::GpuShaderStage::Pixel).samplers[0];
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(sampler->GetDesc().addressU, platform::GpuTextureAddress::Clamp);
  EXPECT_EQ(sampler->GetDesc().addressV, platform::GpuTextureAddress::Clamp);

  // After the pass (run again alone): the copy is unbound and back in the pool (the next
  // asker of its size gets it), and the usual states are back.
  scene_->RenderHeatShimmerPass();
  // The records were not cleared since the frame, so the pass run by hand brings the count from
  // one to two.
  EXPECT_EQ(Copies(), 2u);
  EXPECT_EQ(Context().GetBoundView(2), nullptr);
  EXPECT_EQ(Context().GetGeometryShader(), RenderContext::kNoShader);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateAlphaBlendEnable), 0u);
  EXPECT_EQ(Context().GetRenderState(RenderContext::kStateZWriteEnable), 1u);
  EXPECT_EQ(Context().GetCullMode(), RenderContext::kCullCounterClockwise);
  EXPECT_EQ(Context().GetSamplerSlot(0).desc.addressU, platform::GpuTextureAddress::Wrap);
  const std::size_t pool = renderer_->GetRenderTargetPoolSize();
  Frame();
  EXPECT_EQ(Copies(), 1u);
  // The second frame took its copy from a target already in the pool; an unchanged size shows that
  // none was added.
  EXPECT_EQ(renderer_->GetRenderTargetPoolSize(), pool);
  RenderTarget* again = renderer_->AcquireRenderTarget(scene->GetWidth(), scene->GetHeight(), RenderTarget::kColor);
  EXPECT_EQ(again->GetColorShaderView(), copy);
  // Hands the target back by hand, since this test asked for it outside the pass.
  again->inUse = false;
}

TEST_F(SceneShimmer, NoShimmerToDrawMakesNoCopy) {
  struct Case {
    const char* name;
    Vector3 position;
    bool hidden;
    std::uint32_t flags;
    bool mirrorPass;
  };
  const std::uint32_t all = SceneRenderer::kDefaultFlags;
  const Case cases[] = {
      {"behind the camera", Vector3(0.0f, 0.0f, -6.0f), false, all, false},
      {"beyond the far clip", Vector3(0.0f, 0.0f, 5000.0f), false, all, false},
      {"hidden", Vector3(0.0f, 0.0f, 6.0f), true, all, false},
      {"without its render flag", Vector3(0.0f, 0.0f, 6.0f), false, all & ~SceneRenderer::kFlagHeatShimmer, false},
      {"in a mirror's pass", Vector3(0.0f, 0.0f, 6.0f), false, all, true},
  };
  HeatShimmer* shimmer = Shimmer(Vector3(0.0f, 0.0f, 6.0f));
  // One node serves all the cases. Each sets the position, hidden flag, render flags and mirror
  // flag afresh, so no case depends on the one before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shimmer->SetPosition(c.position);  // placed by hand: this case tests one behaviour alone
    shimmer->SetFlags(TorvaSceneNode::kFlagHidden, c.hidden, false);
    scene_->SetRenderFlags(c.flags);
    GetRenderLayerList().mirrorPass = c.mirrorPass;
    Frame();
    // The copy is made only once there is something to draw, so a frame without visible shimmers
    // does not pay for it.
    EXPECT_EQ(Copies(), 0u);
    EXPECT_TRUE(ShimmerDraws().empty());
  }
  // In view again: drawn.
  GetRenderLayerList().mirrorPass = false;
  scene_->SetRenderFlags(SceneRenderer::kDefaultFlags);
  shimmer->SetPosition(Vector3(0.0f, 0.0f, 6.0f));  // placed by hand: this case tests one behaviour alone
  shimmer->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // The same node draws once the conditions are lifted, so the zero counts above come from the
  // conditions and not from a broken set-up.
  Frame();
  EXPECT_EQ(Copies(), 1u);
  EXPECT_EQ(ShimmerDraws().size(), 1u);
}

TEST_F(SceneShimmer, ParametersBecomeTheLayersScaleScrollAndShare) {
  using Row = std::array<float, 4>;
  HeatShimmer* shimmer = Shimmer(Vector3(0.0f, 0.0f, 6.0f), 0.4f);
  // An owner that sets nothing draws plain tiling, no scroll, full share.
  EXPECT_EQ(shimmer->parameters[0], (Row{1, 1, 1, 1}));
  EXPECT_EQ(shimmer->parameters[1], (Row{0, 0, 0, 0}));
  EXPECT_EQ(shimmer->parameters[2], (Row{1, 1, 1, 1}));
  InputManager* input = engine_->GetInputManager();
  ASSERT_NE(input, nullptr);
  // A time with a fraction, large enough that the scrolls pass one texture width and the wrapping
  // is tested: a rate of 2 gives 20.5, of which 0.5 is kept.
  input->gameTime = 10.25;

  struct Case {
    const char* name;
    std::array<Row, 3> parameters;
    // The first parameter row holds both layers' scales and the second both scroll rates, two
    // values per layer; the third is passed on as the share. In the region's case the scales (3,
    // 5, 0.17, 0.31) split into (3, 5) and (0.17, 0.31). The wrap keeps the sign: the flame's -0.9
    // x 10.25 = -9.225 becomes -0.225.
    Row scale0, scale1, offset0, offset1, share;
  };
  // Bad values are replaced one component at a time: a share of (nan, -inf, 1, 1) becomes (0, 0,
  // 1, 1), with the good values beside them kept.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"defaults", {{{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}}}, {1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0},
       {0, 0, 0, 0}, {1, 1, 1, 1}},
      // Scroll = rate x game time, kept within one texture width.
      {"a flame's", {{{1, 1, 1.5f, 1.5f}, {0, 0, 0, -0.9f}, {1, 1, 1, 1}}}, {1, 1, 0, 0}, {1.5f, 1.5f, 0, 0},
       {0, 0, 0, 0}, {0, std::fmod(-0.9f * 10.25f, 1.0f), 0, 0}, {1, 1, 1, 1}},
      {"a region's", {{{3, 5, 0.17f, 0.31f}, {0.4f, -0.2f, 2, 0}, {0.5f, 2, 0, 0.25f}}}, {3, 5, 0, 0},
       {0.17f, 0.31f, 0, 0}, {std::fmod(0.4f * 10.25f, 1.0f), std::fmod(-0.2f * 10.25f, 1.0f), 0, 0},
       {std::fmod(2.0f * 10.25f, 1.0f), 0, 0, 0}, {0.5f, 2, 0, 0.25f}},
      // Values no number: plain tiling, no scroll, no bend.
      {"not numbers", {{{nan, inf, 1, 1}, {nan, inf, 0, 0}, {nan, -inf, 1, 1}}}, {1, 1, 0, 0}, {1, 1, 0, 0},
       {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shimmer->parameters = c.parameters;
    Frame();
    // The constants below say something about this case only if its shimmer was drawn.
    ASSERT_EQ(ShimmerDraws().size(), 1u);
    const auto near = [](const Row& a, const Row& b) {
      for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
      }
      return true;
    };
    // Four geometry shader registers in a row hold scale, scale, offset, offset. The pixel
    // shader's block holds the frame's size first, then the share, then the bend.
    EXPECT_PRED2(near, Register(kGSConst, kRegGSHeatShimmer), c.scale0);
    EXPECT_PRED2(near, Register(kGSConst, kRegGSHeatShimmer + 1), c.scale1);
    EXPECT_PRED2(near, Register(kGSConst, kRegGSHeatShimmer + 2), c.offset0);
    EXPECT_PRED2(near, Register(kGSConst, kRegGSHeatShimmer + 3), c.offset1);
    EXPECT_PRED2(near, Register(kPSConst, kRegPSHeatShimmer + 1), c.share);
  }
  // The frame's size and the bend of a unit normal; the frame's projection for the quad.
  const RenderTarget* scene = renderer_->GetSceneTarget();
  const auto w = static_cast<float>(scene->GetWidth());
  const auto h = static_cast<float>(scene->GetHeight());
  EXPECT_EQ(Register(kPSConst, kRegPSHeatShimmer), (Row{w, h, 1.0f / w, 1.0f / h}));
  EXPECT_FLOAT_EQ(Register(kPSConst, kRegPSHeatShimmer + 2)[0], SceneRenderer::kShimmerBendPerHeight);
  const Matrix4& projection = scene_->GetProjectionMatrix();
  // The first row of the matrix stands for the whole projection here.
  EXPECT_EQ(Register(kGSConst, kRegGSProjection), (Row{projection.m[0][0], projection.m[0][1], projection.m[0][2],
                                                       projection.m[0][3]}));
  // The clock belongs to the engine's input manager, so it is set back once the case is done.
  input->gameTime = 0.0;
}

TEST(SceneShimmerTextures, TheNormalsTileAndTheMaskFadesToNothingAtTheRim) {
  const std::vector<std::uint8_t> normals = SceneRenderer::MakeShimmerNormalPixels();
  const std::uint32_t n = SceneRenderer::kShimmerNormalSize;
  ASSERT_EQ(normals.size(), std::size_t{n} * n * 4);
  // Every slope is used: the strongest reaches both ends, the average sits near the middle.
  int low = 255;
  int high = 0;
  double sum = 0.0;
  // Four bytes a texel, so this step reads the red channel alone.
  for (std::size_t i = 0; i < normals.size(); i += 4) {
    low = std::min<int>(low, normals[i]);
    high = std::max<int>(high, normals[i]);
    sum += normals[i];
  }
  EXPECT_LT(low, 8);
  EXPECT_GT(high, 247);
  // The sum has one red value per texel, n x n in all; 127.5 is the middle of 0 to 255.
  EXPECT_NEAR(sum / (n * n), 127.5, 8.0);
  // Neighbours across the wrap are as close as neighbours inside.
  const auto red = [&](std::uint32_t x, std::uint32_t y) { return int(normals[(std::size_t{y} * n + x) * 4]); };
  // The largest step between columns 0 and 1, against the largest step from the last column back
  // to column 0, which are neighbours when the texture repeats.
  int inside = 0;
  int across = 0;
  for (std::uint32_t y = 0; y < n; ++y) {
    inside = std::max(inside, std::abs(red(1, y) - red(0, y)));
    across = std::max(across, std::abs(red(0, y) - red(n - 1, y)));
  }
  // Two levels of slack: if the inside step is at most 10, the step across the wrap may be 12. A
  // larger jump would show as a seam.
  EXPECT_LE(across, inside + 2);

  const std::vector<std::uint8_t> mask = SceneRenderer::MakeShimmerMaskPixels();
  const std::uint32_t m = SceneRenderer::kShimmerMaskSize;
  ASSERT_EQ(mask.size(), std::size_t{m} * m * 4);
  // The mask's value is in the fourth byte of a texel, hence the + 3.
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return int(mask[(std::size_t{y} * m + x) * 4 + 3]); };
  EXPECT_GT(alpha(m / 2, m / 2), 250);
  // Walks the top row and the left and right columns together, one texel of each per turn. An
  // opaque rim would let the quad's outline show.
  for (std::uint32_t i = 0; i < m; ++i) {
    EXPECT_LT(alpha(i, 0), 20);
    EXPECT_LT(alpha(0, i), 20);
    EXPECT_LT(alpha(m - 1, i), 20);
  }
  // The corner lies farthest from the centre, so there the mask has to reach exactly zero and not
  // merely a low value.
  EXPECT_EQ(alpha(0, 0), 0);
}

}  // namespace
