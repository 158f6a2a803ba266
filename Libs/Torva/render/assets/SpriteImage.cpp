/*
 * Draws a textured rectangle as two triangles that are built on the CPU for each call. The texture
 * setters keep the handle and a size in texels; the public draws turn that size, or a pair of
 * rectangles, into a quad size, a position and four texture coordinates. DrawQuad then applies
 * centring, rotation, tint and opacity and sends the vertices through the process-wide render
 * context.
 */
#include "render/assets/SpriteImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/LittleEndian.h"
#include "foundation/math/Matrix4.h"
#include "platform/GpuTypes.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/device/RenderContext.h"
#include "render/assets/TextureCache.h"
#include "render/device/TorvaRenderer.h"

namespace {


}  // namespace

SpriteImage::SpriteImage() = default;
SpriteImage::~SpriteImage() = default;

// An empty name and a name without a texture end differently: the first gives 0 by 0, which stops
// both draws, while the second gets 1 by 1 from SetTexture and is still drawn.
void SpriteImage::SetTextureByName(std::string_view name) {
  if (name.empty()) {
    texture_.Reset();
    width_ = 0;
    height_ = 0;
    return;
  }
  TextureCache* cache = GetTextureCache();
  SetTexture(cache != nullptr ? cache->Get(name) : TextureHandle());
}

void SpriteImage::SetTexture(const TextureHandle& texture) {
  texture_ = texture;
  const TextureData* data = texture_ ? texture_->staticPart.get() : nullptr;
  if (data != nullptr && data->texture != nullptr) {
    width_ = static_cast<std::int32_t>(data->width);
    height_ = static_cast<std::int32_t>(data->height);
  } else {
    width_ = 1;
    height_ = 1;
  }
}

void SpriteImage::SetUVRect(float leftU, float topV, float rightU, float bottomV) {
  corners_[0] = {leftU, topV};
  corners_[1] = {rightU, topV};
  corners_[2] = {rightU, bottomV};
  corners_[3] = {leftU, bottomV};
}

void SpriteImage::Draw() {
  if (width_ == 0 || height_ == 0) return;
  DrawQuad(static_cast<float>(width_) * scaleX, static_cast<float>(height_) * scaleY, static_cast<float>(x),
           static_cast<float>(y), corners_);
}

void SpriteImage::DrawRegion(const Rect& source, const Rect& dest) {
  if (width_ == 0 || height_ == 0) return;
  const float w = static_cast<float>(width_);
  const float h = static_cast<float>(height_);
  const float leftU = static_cast<float>(source.x) / w;
  // The right and bottom edges name the last texel of the source, not the one after it: in a
  // texture 64 wide, x 16 and width 32 give 16/64 = 0.25 and 47/64 = 0.734.
  const float rightU = static_cast<float>(source.x + source.width - 1) / w;
  const float topV = static_cast<float>(source.y) / h;
  const float bottomV = static_cast<float>(source.y + source.height - 1) / h;
  const TexCoord uvs[4] = {{leftU, topV}, {rightU, topV}, {rightU, bottomV}, {leftU, bottomV}};
  DrawQuad(static_cast<float>(dest.width) * scaleX, static_cast<float>(dest.height) * scaleY,
           static_cast<float>(dest.x), static_cast<float>(dest.y), uvs);
}

void SpriteImage::DrawQuad(float w, float h, float positionX, float positionY, const TexCoord (&uvs)[4]) {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;

  // Corners are relative to the position, so the turn below pivots on the middle when centred and
  // on the top-left corner otherwise.
  const float originX = centred ? -w / 2.0f : 0.0f;
  const float originY = centred ? -h / 2.0f : 0.0f;
  // Out-of-range opacity would spill out of the top byte.
  const float opacity = std::clamp(alpha, 0.0f, 1.0f);
  // Opacity 0.5 gives 127 in the top byte, so the default tint becomes 0x7FFFFFFF. The tint is
  // ORed in, so its own top byte must be 0.
  const std::uint32_t argb = static_cast<std::uint32_t>(opacity * 255.0f) << 24 | colour;

  Vector3 corners[4] = {{originX, originY, 0.0f},
                        {originX + w, originY, 0.0f},
                        {originX + w, originY + h, 0.0f},
                        {originX, originY + h, 0.0f}};
  if (rotation != 0.0f) {
    const Matrix4 turn = Matrix4::FromEulerAngles(0.0f, 0.0f, rotation);
    for (Vector3& corner : corners) corner = turn.TransformPoint(corner);
  }

  // The loop writes 20 of each vertex's 28 bytes; the last 8 stay 0 from this initialiser.
  std::uint8_t vertices[6 * kVertexSize] = {};
  static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    const int c = kOrder[i];
    std::uint8_t* out = vertices + i * kVertexSize;
    WriteF32(out, std::trunc(corners[c].x + positionX));
    WriteF32(out + 4, std::trunc(corners[c].y + positionY));
    WriteU32(out + 8, argb);
    WriteF32(out + 12, uvs[c].u);
    WriteF32(out + 16, uvs[c].v);
  }

  // The earlier depth-test state is kept for the last line to put back.
  const bool depthTest = context->SetDepthTest(false);
  context->SetTexture(0, texture_);
  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->DrawPrimitiveUP(platform::GpuTopology::TriangleList, 6, vertices, kVertexSize);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetDepthTest(depthTest);
}
