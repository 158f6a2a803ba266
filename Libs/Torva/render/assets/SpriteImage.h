#pragma once

// A 2D picture of the user interface: a texture of the texture cache drawn as one quad in
// the 2D screen units of the orthographic technique, with a scale, an optional centring on
// the position, a rotation about it, a tint and an opacity. Draws are immediate: each sets
// its render states, draws two triangles and puts back what it changed. Main thread only.

#include <cstdint>
#include <string_view>

#include "render/assets/TextureAsset.h"

class SpriteImage {
 public:
  struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
  };
  struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;
  };
  static constexpr std::uint32_t kVertexSize = 28;

  SpriteImage();
  ~SpriteImage();

  // "" drops the texture (size 0 by 0); otherwise the cache's texture of that name, sized
  // as the texture, or 1 by 1 when there is no texture behind the handle.
  void SetTextureByName(std::string_view name);
  // The same for a texture at hand.
  void SetTexture(const TextureHandle& texture);
  void SetUVRect(float leftU, float topV, float rightU, float bottomV);
  // Nothing when the width or height is 0.
  void Draw();
  // Part of the texture (source in texels) into a screen rectangle.
  void DrawRegion(const Rect& source, const Rect& dest);

  const TextureHandle& GetTexture() const { return texture_; }
  std::int32_t GetWidth() const { return width_; }
  std::int32_t GetHeight() const { return height_; }
  // Top-left, top-right, bottom-right, bottom-left.
  const TexCoord* GetCornerUVs() const { return corners_; }

  // Set by the caller.
  std::int32_t x = 0;
  std::int32_t y = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  bool centred = false;
  float alpha = 1.0f;                // 0..1
  std::uint32_t colour = 0xFFFFFFu;  // RGB
  float rotation = 0.0f;             // radians about the screen's Z axis

 private:
  void DrawQuad(float w, float h, float positionX, float positionY, const TexCoord (&uvs)[4]);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TextureHandle texture_;
  TexCoord corners_[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
};
