/*
 * Adapts a RenderContext to the ParticleDrawTarget interface, so particle code can draw without
 * naming the context. The target holds no state beyond that reference.
 */
#pragma once

// Particle drawing through the renderer's render context.

#include "particles/ParticleDrawTarget.h"

class RenderContext;

class RenderContextParticleTarget : public ParticleDrawTarget {
 public:
  explicit RenderContextParticleTarget(RenderContext& context) : context_(context) {}

  void SetRenderState(std::uint32_t state, std::uint32_t value) override;
  void SetTexture(int slot, const TextureHandle& texture) override;
  void SetVertexMatrix(int firstRegister, const Matrix4& matrix) override;
  void SelectShaders(int technique, int pixelShader) override;
  void DrawTriangles(const ParticleVertex* vertices, std::uint32_t count) override;
  const Matrix4& GetViewMatrix() const override;
  const Matrix4& GetProjectionMatrix() const override;

 private:
  // Not owned: the context must outlive this target and any matrix reference taken from it.
  RenderContext& context_;
};
