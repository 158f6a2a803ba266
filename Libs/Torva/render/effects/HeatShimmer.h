#pragma once

// A box-shaped region of heat distortion around the node's position. The shimmer shaders
// read its textures and parameters; the node itself draws nothing.

#include <array>

#include "foundation/math/Vector3.h"
#include "render/assets/TextureAsset.h"
#include "scene/TorvaSceneNode.h"

class HeatShimmer : public TorvaSceneNode {
 public:
  static constexpr int kTextureCount = 3;
  static constexpr int kParameterCount = 3;

  explicit HeatShimmer(const Vector3& extent);
  ~HeatShimmer() override;

  // The half-size of the box; the local bounds become the box of |extent|.
  void SetExtent(const Vector3& extent);
  const Vector3& GetExtent() const { return extent_; }

  // Normal map (t0) and mask (t1), filled by the scene renderer's shimmer pass; the third
  // stays empty: the pass binds its own copy of the frame (t2).
  TextureHandle textures[kTextureCount];
  // Three four-float vectors, filled in field order; the shimmer has two noise layers, the
  // first read from x and y of each vector, the second from z and w:
  //   [0] the noise texture's tiling over the quad,
  //   [1] the noise's scroll, in texture widths a second,
  //   [2] the strength of each layer's bend in x and y.
  // Until an owner sets them: plain tiling, no scroll, full strength.
  std::array<std::array<float, 4>, kParameterCount> parameters{
      {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}};

 private:
  Vector3 extent_{0.0f, 0.0f, 0.0f};
};
