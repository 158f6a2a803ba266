/*
 * Sets blend, depth and shader state from an emitter's flags in Render, then has DrawPasses sort
 * the live particles by texture frame and write them as quads into the scratch buffer.
 * ParticleColour works out each particle's colour on the way, and FixedNormalAxes gives the quad
 * directions for the one path that builds its corners here. The target, textures and matrices are
 * held by reference and the scratch buffer by plain pointer, so all of them must outlive the
 * renderer. Each batch overwrites the scratch buffer from its start, so a batch has to be handed
 * to DrawTriangles before the next is filled.
 */
#include "particles/ParticleRenderer.h"

#include <algorithm>
#include <cmath>

#include "particles/FFlyEmitter.h"
#include "particles/FFlyEmitterSurface.h"
#include "particles/ParticleMetrics.h"
#include "platform/GpuTypes.h"
#include "render/device/RenderContext.h"
#include "render/shaders/BuiltInShaders.h"

namespace {

constexpr float kByteToUnit = 0.0039215689f;
constexpr std::uint32_t kRendererPointSpriteEnable = 156;
// Texture coordinates of a particle's six vertices: two triangles.
constexpr float kCornerU[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
// Read in pairs with kCornerU, the corners are (1,1), (0,1), (0,0), then (1,1), (0,0), (1,0). The
// fixed-normal positions in DrawPasses follow the same order, so change them together.
constexpr float kCornerV[6] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};

Vector3 Normalised(const Vector3& v) { return v * (1.0f / FFlyEmitterSurface::ApproximateLength(v)); }

// All six vertices get the same centre position. Without the corner flag, the corner fields keep
// whatever the scratch buffer held.
void WriteQuad(ParticleVertex* out, const Vector3& position, std::uint32_t colour, float size, bool corner) {
  for (int i = 0; i < 6; ++i) {
    ParticleVertex& vertex = out[i];
    vertex.position = position;
    vertex.colour = colour;
    vertex.size = size;
    if (corner) {
      vertex.corner[0] = 0.0f;
      vertex.corner[1] = 1.0f;
    }
    vertex.u = kCornerU[i];
    vertex.v = kCornerV[i];
  }
}

}  // namespace

// The node is not read: everything its drawing needs comes in the other arguments.
ParticleRenderer::ParticleRenderer(ParticleDrawTarget& target, ParticleVertex* scratch, const FireFlyNode* /*node*/,
                                   const std::vector<TextureHandle>& textures, const ParticleMatrices& matrices,
                                   float fade, bool fading)
    : target_(target),
      scratch_(scratch),
      textures_(textures),
      matrices_(matrices),
      fade_(fade),
      fading_(fading) {}

void ParticleRenderer::Render(const FFlyEmitter& emitter, const FFlyParticle* particles, std::uint32_t count,
                              float sizeScale, float alphaScale) {
  if (count == 0 || particles == nullptr || scratch_ == nullptr) return;
  const std::uint32_t flags = emitter.GetDefinition().flags;
  // World-space particles already have world positions, so the matrices chosen below leave the
  // node's world matrix out for them.
  const bool worldSpace = (flags & FFlyEmitter::kFlagWorldSpace) != 0;
  target_.SetRenderState(RenderContext::kStateZWriteEnable, (flags & FFlyEmitter::kFlagDepthWrite) != 0 ? 1 : 0);
  // Additive wins over darken when both flags are set.
  if ((flags & FFlyEmitter::kFlagAdditive) != 0) {
    target_.SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
    target_.SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::One);
  } else {
    target_.SetRenderState(RenderContext::kStateSrcBlend, (flags & FFlyEmitter::kFlagDarken) != 0
                                                              ? platform::GpuBlend::Zero
                                                              : platform::GpuBlend::SrcAlpha);
    target_.SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  }

  if ((flags & FFlyEmitter::kFlagBillboard) != 0) {
    target_.SetRenderState(kRendererPointSpriteEnable, 0);
    target_.SetTexture(kPointSpriteSlot, TextureHandle());
    if ((flags & FFlyEmitter::kFlagFixedNormal) != 0) {
      target_.SelectShaders(kTechniqueBillboardFixedNormals, kPixelShaderBillboard);
      target_.SetVertexMatrix(0, worldSpace ? matrices_.viewProj : matrices_.worldViewProj);
      DrawPasses(emitter, particles, count, Path::kFixedNormal, sizeScale, alphaScale);
    } else {
      target_.SelectShaders(kTechniqueBillboard, kPixelShaderBillboard);
      // View and projection go up separately here, in registers 0 to 3 and 4 to 7, unlike the
      // other two paths, which upload one combined matrix.
      target_.SetVertexMatrix(0, worldSpace ? matrices_.view : matrices_.modelView);
      target_.SetVertexMatrix(4, matrices_.projection);
      DrawPasses(emitter, particles, count, Path::kBillboard, sizeScale, alphaScale);
    }
    target_.SetTexture(kBillboardSlot, TextureHandle());
  } else {
    target_.SetRenderState(kRendererPointSpriteEnable, 1);
    target_.SetVertexMatrix(0, worldSpace ? matrices_.viewProj : matrices_.worldViewProj);
    target_.SelectShaders(kTechniquePointSprite, kPixelShaderPointSprite);
    DrawPasses(emitter, particles, count, Path::kPointSprite, sizeScale, alphaScale);
  }
  // Puts back plain alpha blending for whatever is drawn next; the depth-write state stays as this
  // emitter set it.
  target_.SetRenderState(RenderContext::kStateAlphaBlendEnable, 1);
  target_.SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  target_.SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
}

void ParticleRenderer::FixedNormalAxes(const Vector3& n, Vector3& t, Vector3& b) {
  constexpr float kZero = 0.000000001f;
  // A zero axis has no direction to build on and would make the cross products below zero, so
  // fixed axes are used.
  if (std::fabs(n.x) < kZero && std::fabs(n.y) < kZero && std::fabs(n.z) < kZero) {
    t = {-1.0f, 0.0f, 0.0f};
    b = {0.0f, 1.0f, 0.0f};
    return;
  }
  constexpr float kOne = 0.0000001f;
  Vector3 u{0.0f, 1.0f, 0.0f};
  // With y at 1 the usual helper (0,1,0) could be parallel to n and give a zero cross product, so
  // z takes over, or x if z is 1 too. For n = (0,1,0), t comes out near (-1,0,0) and b near
  // (0,0,1).
  if (std::fabs(n.y - 1.0f) < kOne) {
    u = {0.0f, 0.0f, 1.0f};
    if (std::fabs(n.z - 1.0f) < kOne) u = {1.0f, 0.0f, 0.0f};
  }
  t = Normalised(u.Cross(n));
  b = Normalised(n.Cross(t));
}

std::uint32_t ParticleRenderer::ParticleColour(const FFlyEmitter& emitter, const FFlyParticle& particle,
                                               float alphaScale, bool applyAlphaScale) const {
  const FFlyEmitterDef& def = emitter.GetDefinition();
  std::uint32_t colour = particle.colour;
  if ((def.flags & (FFlyEmitter::kFlagColourOverLife | FFlyEmitter::kFlagAlphaOverLife)) != 0) {
    Vector3 rgb{static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit,
                static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit, static_cast<float>(colour & 0xFF) * kByteToUnit};
    float alpha = static_cast<float>(colour >> 24) * kByteToUnit;
    // Life runs from 1 down to 0, so this is the time already lived: life 0.75 with a lifetime of
    // 4 gives 1.
    const double age = (1.0f - particle.life) * def.lifetime[1];
    if ((def.flags & FFlyEmitter::kFlagColourOverLife) != 0) {
      if (FFlyControllerV3* controller = emitter.GetControllerV3(13)) {
        controller->Evaluate(age, rgb);
      } else {
        // Blends from the particle's own colour at life 1 to the end colour at life 0, as the
        // alpha below does: alpha 1 with end alpha 0 gives 0.25 at life 0.25.
        rgb = def.endColour[0] + (rgb - def.endColour[0]) * particle.life;
      }
    }
    if ((def.flags & FFlyEmitter::kFlagAlphaOverLife) != 0) {
      if (FFlyController* controller = emitter.GetController(14)) {
        alpha = controller->Evaluate(age);
      } else {
        alpha = def.endAlpha[0] + (alpha - def.endAlpha[0]) * particle.life;
      }
    }
    // The fade is multiplied in here whether or not fading_ is set; that flag only matters for
    // particles without over-life colour or alpha.
    colour = FFlyEmitter::PackColour(rgb, alpha * fade_);
  } else if (fading_) {
    // Only the alpha byte changes: 200 at fade 0.5 becomes 100, and the three colour bytes are
    // kept.
    colour = (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(static_cast<float>(colour >> 24) * fade_) << 24);
  }
  if (applyAlphaScale && alphaScale != 1.0f) colour = FFlyEmitter::ScaleAlpha(colour, alphaScale);
  return colour;
}

void ParticleRenderer::DrawPasses(const FFlyEmitter& emitter, const FFlyParticle* particles, std::uint32_t count,
                                  Path path, float sizeScale, float alphaScale) {
  const FFlyEmitterDef& def = emitter.GetDefinition();
  const bool frameOverLife = (def.flags & FFlyEmitter::kFlagFrameOverLife) != 0;
  const bool sizeOverLife = (def.flags & FFlyEmitter::kFlagSizeOverLife) != 0;
  const std::uint32_t textureCount = static_cast<std::uint32_t>(textures_.size());
  const std::uint32_t slot = path == Path::kPointSprite ? kPointSpriteSlot : kBillboardSlot;
  const std::uint32_t batchLimit = path == Path::kPointSprite ? kPointSpriteBatch : kBillboardBatch;
  const float pointSize = target_.GetDepthFactor() * sizeScale;

  Vector3 t;
  Vector3 b;
  // The axes depend on the emitter alone, so they are worked out once and shared by all its
  // particles.
  if (path == Path::kFixedNormal) FixedNormalAxes(emitter.GetLocalMatrix().TransformDirection(def.fixedNormal), t, b);

  // Every pass scans the whole particle list and keeps only its own frame, so each texture's
  // particles are drawn together; the pass equal to textureCount takes the rest.
  for (std::uint32_t pass = 0; pass <= textureCount; ++pass) {
    std::uint32_t index = 0;
    while (index < count) {
      std::uint32_t written = 0;
      // The index carries on from batch to batch: 5000 point sprites of one frame go out as 4095
      // and then 905.
      for (; index < count && written < batchLimit; ++index) {
        const FFlyParticle& particle = particles[index];
        if ((particle.flags & FFlyParticle::kAlive) == 0) continue;
        const std::int32_t frame = frameOverLife ? emitter.FrameOverLife(particle.life, particle.frame) : particle.frame;
        // The unsigned cast turns a negative frame into a huge number, so it lands in the last
        // pass as well: with 4 textures, frames -1 and 7 both give 4.
        const std::uint32_t passOf = std::min(static_cast<std::uint32_t>(frame), textureCount);
        if (passOf != pass) continue;
        const float size = sizeOverLife ? emitter.SizeOverLife(particle.life, particle.size) : particle.size;
        ParticleVertex* out = scratch_ + static_cast<std::size_t>(written) * 6;
        switch (path) {
          case Path::kPointSprite:
            WriteQuad(out, particle.position, ParticleColour(emitter, particle, alphaScale, true), size * pointSize,
                      false);
            break;
          case Path::kBillboard:
            WriteQuad(out, particle.position, ParticleColour(emitter, particle, alphaScale, true), size * sizeScale,
                      true);
            break;
          case Path::kFixedNormal: {
            // This path applies neither the size scale nor the alpha scale. The shared centre
            // written here is then replaced by real corners, half a size along t and b.
            WriteQuad(out, particle.position, ParticleColour(emitter, particle, alphaScale, false), size, true);
            const float h = size * 0.5f;
            const Vector3 th = t * h;
            const Vector3 bh = b * h;
            const Vector3& p = particle.position;
            out[0].position = p - th - bh;
            out[1].position = p + th - bh;
            out[2].position = p + th + bh;
            out[3].position = p - th - bh;
            out[4].position = p + th + bh;
            out[5].position = p - th + bh;
            break;
          }
        }
        ++written;
      }
      // Happens when the rest of the list held nothing for this pass; the index has reached count,
      // so the loop ends without a texture bind or an empty draw.
      if (written == 0) continue;
      target_.SetTexture(static_cast<int>(slot), pass < textureCount ? textures_[pass] : TextureHandle());
      // Three per particle, half of its six vertices: 10 particles add 30.
      ParticleMetrics::AddToCounter(ParticleMetrics::kDrawCounter, static_cast<std::int32_t>(written * 3));
      target_.DrawTriangles(scratch_, written * 6);
    }
  }
}
