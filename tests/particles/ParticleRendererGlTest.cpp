#include <gtest/gtest.h>

#include <vector>

#include "particles/FFlyEmitter.h"
#include "particles/ParticleRenderer.h"
#include "particles/RenderContextParticleTarget.h"
#include "render/RenderGlTestSupport.h"
#include "render/assets/TextureCache.h"
#include "tools/flybuild/FlyBuilder.h"

namespace {

// Particles drawn on the GL device and read back: identity matrices, so positions and
// sizes are in clip units over a 32 x 32 target.
class ParticleRendererGlTest : public RenderGlTest {
 protected:
  void DrawParticles(std::uint32_t flags, const std::vector<FFlyParticle>& particles) {
    TextureCache textures(renderer_->GetDevice());  // the white default texture
    BeginTargetFrame();
    Context().Clear(0xFF000000u, true, false, false);
    // The particle node turns blending on around its emitters.
    Context().SetRenderState(RenderContext::kStateAlphaBlendEnable, 1);
    FFlyEmitterDef def = FlyBuilder::DefaultDefinition();
    def.flags = flags;
    FFlyEmitter emitter(FFlyEmitter::kDefaultStep, def);
    RenderContextParticleTarget target(Context());
    const std::vector<TextureHandle> none;
    ParticleMatrices matrices;
    std::vector<ParticleVertex> scratch(24576);
    ParticleRenderer renderer(target, scratch.data(), nullptr, none, matrices, 1.0f, false);
    renderer.Render(emitter, particles.data(), static_cast<std::uint32_t>(particles.size()), 1.0f, 1.0f);
    image_ = ReadTexture(target_->GetColorTexture());
    Context().ClearTextureSlots();
  }

  static FFlyParticle Particle(float x, float y, float size, std::uint32_t colour) {
    FFlyParticle p;
    p.flags = FFlyParticle::kAlive;
    p.life = 1.0f;
    p.position = {x, y, 0.5f};
    p.size = size;
    p.colour = colour;
    return p;
  }

  GlImage image_;
};

TEST_F(ParticleRendererGlTest, AnAdditiveBurstAddsWhereSpritesOverlap) {
  if (!Open(32)) GTEST_SKIP() << skipReason_;
  // Two sprites half the target wide, overlapping over the middle quarter.
  DrawParticles(FFlyEmitter::kFlagAdditive,
                {Particle(-0.25f, 0.0f, 1.0f, 0xFF600000u), Particle(0.25f, 0.0f, 1.0f, 0xFF600000u)});
  EXPECT_NEAR(image_.At(16, 16).r, 192.0f, 2.0f) << image_.At(16, 16);
  EXPECT_NEAR(image_.At(10, 16).r, 96.0f, 2.0f) << image_.At(10, 16);
  EXPECT_NEAR(image_.At(22, 16).r, 96.0f, 2.0f) << image_.At(22, 16);
  EXPECT_EQ(image_.At(2, 16).r, 0.0f);
  EXPECT_EQ(image_.At(16, 2).r, 0.0f);
  EXPECT_EQ(image_.At(16, 16).g, 0.0f);
}

TEST_F(ParticleRendererGlTest, ABillboardCoversItsSquareBlendedByItsAlpha) {
  if (!Open(32)) GTEST_SKIP() << skipReason_;
  // Half-width 0.25 about (0.5, 0.5): the upper-right quarter's middle. Alpha one half.
  DrawParticles(FFlyEmitter::kFlagBillboard, {Particle(0.5f, 0.5f, 0.25f, 0x8000FF00u)});
  EXPECT_NEAR(image_.At(24, 8).g, 128.0f, 2.0f) << image_.At(24, 8);
  EXPECT_EQ(image_.At(24, 8).r, 0.0f);
  EXPECT_EQ(image_.At(8, 24).g, 0.0f);
  EXPECT_EQ(image_.At(24, 24).g, 0.0f);
  EXPECT_EQ(image_.At(16, 8).g, 0.0f);
}

}  // namespace
