/*
 * Forwards particle draw calls to a RenderContext. State, constants, shaders and triangles go
 * straight through, and only SetTexture makes a choice of its own. The matrix getters return
 * references into the context, so they show its current matrices and last no longer than it does.
 */
#include "particles/RenderContextParticleTarget.h"

#include "platform/GpuTypes.h"
#include "render/device/RenderContext.h"
#include "render/shaders/ShaderConstants.h"

void RenderContextParticleTarget::SetRenderState(std::uint32_t state, std::uint32_t value) {
  context_.SetRenderState(state, value);
}

void RenderContextParticleTarget::SetTexture(int slot, const TextureHandle& texture) {
  if (texture) {
    context_.SetTexture(slot, texture);
  } else {
    // An empty handle binds the default texture, so the slot does not keep the previous draw's
    // one.
    context_.BindDefaultTexture(slot);
  }
}

void RenderContextParticleTarget::SetVertexMatrix(int firstRegister, const Matrix4& matrix) {
  context_.SetShaderConstants(kVSConst, firstRegister, &matrix.m[0][0], 4);
}

void RenderContextParticleTarget::SelectShaders(int technique, int pixelShader) {
  context_.SelectTechnique(technique);
  context_.SelectPixelShader(pixelShader);
}

void RenderContextParticleTarget::DrawTriangles(const ParticleVertex* vertices, std::uint32_t count) {
  context_.DrawPrimitiveUP(platform::GpuTopology::TriangleList, count, vertices, sizeof(ParticleVertex));
}

const Matrix4& RenderContextParticleTarget::GetViewMatrix() const { return context_.viewMatrix; }

const Matrix4& RenderContextParticleTarget::GetProjectionMatrix() const { return context_.projectionMatrix; }
