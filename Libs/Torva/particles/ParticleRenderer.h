#pragma once

// Turns one emitter's live particles into triangles: the emitter's flags choose the
// depth and blend states and one of three paths (point sprites or billboards that the
// vertex shader expands, or fixed-normal quads built here). Particles are drawn in one
// pass per texture frame plus a last pass, with the default texture, for frames beyond
// the list; each pass fills batches of the shared scratch buffer, one draw per batch.

#include <cstdint>
#include <vector>

#include "foundation/math/Matrix4.h"
#include "particles/ParticleDrawTarget.h"

class FFlyEmitter;
class FireFlyNode;
struct FFlyParticle;

class FFlyRenderer {
 public:
  virtual ~FFlyRenderer() = default;
  virtual void Render(const FFlyEmitter& emitter, const FFlyParticle* particles, std::uint32_t count,
                      float sizeScale, float alphaScale) = 0;
};

// The matrices of one node's draw.
struct ParticleMatrices {
  Matrix4 modelView;       // world x view
  Matrix4 projection;
  Matrix4 worldViewProj;
  Matrix4 view;
  Matrix4 viewProj;
};

class ParticleRenderer : public FFlyRenderer {
 public:
  // Batch limits: a point-sprite counter that starts at 6 and a billboard counter that
  // starts at 0 grow by 6 and 7 a particle up to these.
  static constexpr std::uint32_t kPointSpriteLimit = 24576;
  static constexpr std::uint32_t kBillboardLimit = 24571;
  static constexpr std::uint32_t kPointSpriteBatch = kPointSpriteLimit / 6 - 1;  // 4095
  static constexpr std::uint32_t kBillboardBatch = (kBillboardLimit + 6) / 7;    // 3511
  static constexpr std::uint32_t kPointSpriteSlot = 3;
  static constexpr std::uint32_t kBillboardSlot = 0;

  // The scratch buffer holds at least 6 x 4095 vertices.
  ParticleRenderer(ParticleDrawTarget& target, ParticleVertex* scratch, const FireFlyNode* node,
                   const std::vector<TextureHandle>& textures, const ParticleMatrices& matrices, float fade,
                   bool fading);

  void Render(const FFlyEmitter& emitter, const FFlyParticle* particles, std::uint32_t count, float sizeScale,
              float alphaScale) override;

  // The quad axes of the fixed-normal path for an axis n (not normalised).
  static void FixedNormalAxes(const Vector3& normal, Vector3& t, Vector3& b);
  // Colour over life, the fade and (unless the path ignores it) the alpha scale.
  std::uint32_t ParticleColour(const FFlyEmitter& emitter, const FFlyParticle& particle, float alphaScale,
                               bool applyAlphaScale) const;

 private:
  enum class Path { kPointSprite, kBillboard, kFixedNormal };
  void DrawPasses(const FFlyEmitter& emitter, const FFlyParticle* particles, std::uint32_t count, Path path,
                  float sizeScale, float alphaScale);

  ParticleDrawTarget& target_;
  ParticleVertex* scratch_;
  const std::vector<TextureHandle>& textures_;
  const ParticleMatrices& matrices_;
  float fade_;
  bool fading_;
};
