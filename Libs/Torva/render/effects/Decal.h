#pragma once

// A textured, alpha-blended unit square at the node's transform (a footprint on the
// ground). With a positive lifetime it fades out on the game clock and then destroys
// itself; the caller sizes, turns and places the node.

#include <array>
#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "render/assets/TextureAsset.h"
#include "scene/TorvaSceneNode.h"

class Decal : public TorvaSceneNode {
 public:
  static constexpr uint32_t kDecalFlags = 0x10 | 0x100000;
  // Words of one 24-byte vertex: position, BGRA colour, texture coordinates.
  static constexpr int kVertexWords = 6;

  // Opacity 0..1; a lifetime of 0 or less never fades.
  Decal(const TextureHandle& texture, float lifetime, float opacity);
  ~Decal() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  float GetLifetime() const { return lifetime_; }
  float GetRemaining() const { return remaining_; }
  const TextureHandle& GetTexture() const { return texture_; }
  // The alpha every corner carries.
  uint32_t GetAlpha() const { return corners_[0][3] >> 24; }

 private:
  void SetAlpha(uint32_t alpha);

  float lifetime_;
  float remaining_;
  TextureHandle texture_;
  std::array<std::array<uint32_t, kVertexWords>, 4> corners_{};
};
