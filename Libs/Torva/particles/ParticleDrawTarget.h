#pragma once

// Where particle drawing goes: the few render-context calls the particle renderer and
// particle nodes make. The game draws through the render context
// (RenderContextParticleTarget); tests record the calls.

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "render/assets/TextureAsset.h"

// One corner of a particle quad: the layout of the PointSprite, Billboard and
// BillboardFixedNormals vertex techniques.
struct ParticleVertex {
  Vector3 position;
  std::uint32_t colour = 0;  // alpha in the top byte, then red, green, blue
  float size = 0.0f;
  float corner[2] = {};      // 0 and 1 in the billboard paths
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(ParticleVertex) == 36, "particle vertices are 36 bytes");

class ParticleDrawTarget {
 public:
  virtual ~ParticleDrawTarget() = default;
  // Render-state numbers and values as RenderContext::SetRenderState takes them.
  virtual void SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
  // An empty handle binds the texture cache's default texture.
  virtual void SetTexture(int slot, const TextureHandle& texture) = 0;
  // Four vertex-shader registers from firstRegister, the matrix's rows.
  virtual void SetVertexMatrix(int firstRegister, const Matrix4& matrix) = 0;
  virtual void SelectShaders(int technique, int pixelShader) = 0;
  // A triangle list of 36-byte vertices.
  virtual void DrawTriangles(const ParticleVertex* vertices, std::uint32_t count) = 0;
  virtual const Matrix4& GetViewMatrix() const = 0;
  virtual const Matrix4& GetProjectionMatrix() const = 0;
  // Particle sizes and the distance fade scale by it; always 1 in this renderer.
  virtual float GetDepthFactor() const { return 1.0f; }
};
