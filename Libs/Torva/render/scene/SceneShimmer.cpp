// The scene renderer's heat-shimmer pass: each shimmer in view is a camera-facing square
// that shows a copy of the frame drawn so far, bent by two scrolling layers of noise
// normals and faded out toward its rim.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/GpuDevice.h"
#include "platform/GpuTypes.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/RenderLayerList.h"
#include "render/device/RenderTarget.h"
#include "render/device/TorvaRenderer.h"
#include "render/effects/HeatShimmer.h"
#include "render/scene/SceneRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/InputManager.h"

namespace {

constexpr int kNormalSlot = 0;
constexpr int kMaskSlot = 1;
constexpr int kFrameSlot = 2;
constexpr const char* kNormalTextureName = "HeatShimmerNormals";
constexpr const char* kMaskTextureName = "HeatShimmerMask";

// The 36-byte particle vertex the "HeatShimmer" technique reads: position, colour, size,
// corner pair, texture coordinates.
constexpr std::size_t kVertexSize = 36;

void WriteVertex(std::uint8_t (&out)[kVertexSize], const Vector3& position, float size) {
  std::memset(out, 0, sizeof out);
  const float xyz[3] = {position.x, position.y, position.z};
  const std::uint32_t white = 0xFFFFFFFFu;
  std::memcpy(out, xyz, sizeof xyz);
  std::memcpy(out + 12, &white, sizeof white);
  std::memcpy(out + 16, &size, sizeof size);
}

void SetMatrix(RenderContext& context, int buffer, int reg, const Matrix4& m) {
  context.SetShaderConstants(buffer, reg, &m.m[0][0], 4);
}

// A finite number, else the fallback: the vectors are open to any owner.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// The noise's scroll at this time, kept to one texture width so that long play keeps its
// precision.
float Scroll(float rate, double seconds) {
  return static_cast<float>(std::fmod(static_cast<double>(Finite(rate, 0.0f)) * seconds, 1.0));
}

}  // namespace

std::vector<std::uint8_t> SceneRenderer::MakeShimmerNormalPixels() {
  // The slopes of a height field of whole-period waves, so the texture tiles: x in red, y in
  // green, each stored as 0.5 n + 0.5.
  constexpr std::uint32_t n = kShimmerNormalSize;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  struct Wave {
    double u, v, amplitude, phase;
  };
  static constexpr Wave kWaves[] = {{2, 1, 1.0, 0.0}, {-1, 3, 0.7, 1.3}, {4, -2, 0.45, 2.1}, {3, 5, 0.3, 4.0}};
  std::vector<double> dx(std::size_t{n} * n);
  std::vector<double> dy(dx.size());
  double largest = 0.0;
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const double u = static_cast<double>(x) / n;
      const double v = static_cast<double>(y) / n;
      double sx = 0.0;
      double sy = 0.0;
      for (const Wave& wave : kWaves) {
        const double slope = wave.amplitude * std::cos(kTwoPi * (wave.u * u + wave.v * v) + wave.phase);
        sx += slope * wave.u;
        sy += slope * wave.v;
      }
      dx[y * n + x] = sx;
      dy[y * n + x] = sy;
      largest = std::max({largest, std::fabs(sx), std::fabs(sy)});
    }
  }
  std::vector<std::uint8_t> pixels(dx.size() * 4);
  const auto store = [](double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround((value * 0.5 + 0.5) * 255.0), 0L, 255L));
  };
  for (std::size_t i = 0; i < dx.size(); ++i) {
    pixels[i * 4] = store(dx[i] / largest);
    pixels[i * 4 + 1] = store(dy[i] / largest);
    pixels[i * 4 + 2] = 0xFF;
    pixels[i * 4 + 3] = 0xFF;
  }
  return pixels;
}

std::vector<std::uint8_t> SceneRenderer::MakeShimmerMaskPixels() {
  // Full in the middle, nothing from the inscribed circle out: the square's edges never show.
  constexpr std::uint32_t n = kShimmerMaskSize;
  std::vector<std::uint8_t> pixels(std::size_t{n} * n * 4, 0xFF);
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const double dx = (x + 0.5) / n * 2.0 - 1.0;
      const double dy = (y + 0.5) / n * 2.0 - 1.0;
      const double fall = std::max(0.0, 1.0 - (dx * dx + dy * dy));
      pixels[(std::size_t{y} * n + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(fall * fall * 255.0));
    }
  }
  return pixels;
}

void SceneRenderer::RenderHeatShimmerPass() {
  RenderItemList& bucket = buckets_[kBucketHeatShimmer];
  if ((renderFlags_ & kFlagHeatShimmer) == 0 || bucket.empty()) return;
  // A mirror shows the scene without it: the copy would be of the mirror's target.
  if (parent_ != nullptr || GetRenderLayerList().mirrorPass) return;
  RenderContext* context = GetRenderContext();
  TorvaRenderer* renderer = GetRenderer();
  platform::GpuDeviceContext* device = context != nullptr ? context->GetDeviceContext() : nullptr;
  RenderTarget* target = context != nullptr ? context->GetCurrentTarget() : nullptr;
  if (renderer == nullptr || device == nullptr || target == nullptr || target->GetColorTexture() == nullptr ||
      target->IsMultisampled()) {
    return;
  }

  TextureCache* cache = GetTextureCache();
  if (cache == nullptr) return;
  if (cache != shimmerTextureCache_ || !shimmerNormal_ || !shimmerMask_) {
    const std::vector<std::uint8_t> normals = MakeShimmerNormalPixels();
    const std::vector<std::uint8_t> mask = MakeShimmerMaskPixels();
    shimmerNormal_ = cache->GetOrCreateCustomTexture(kNormalTextureName, normals.data(), kShimmerNormalSize,
                                                     kShimmerNormalSize, platform::GpuFormat::R8G8B8A8_Unorm);
    shimmerMask_ = cache->GetOrCreateCustomTexture(kMaskTextureName, mask.data(), kShimmerMaskSize, kShimmerMaskSize,
                                                   platform::GpuFormat::R8G8B8A8_Unorm);
    shimmerTextureCache_ = cache;
    if (!shimmerNormal_ || !shimmerMask_) return;
  }

  // One copy of the frame for every shimmer of the pass.
  const int width = target->GetWidth();
  const int height = target->GetHeight();
  RenderTarget* copy = renderer->AcquireRenderTarget(width, height, RenderTarget::kColor);
  if (copy == nullptr) return;
  if (copy->GetColorTexture() == nullptr || copy->GetColorShaderView() == nullptr) {
    copy->inUse = false;
    return;
  }
  device->CopyResource(copy->GetColorTexture(), target->GetColorTexture());

  context->SetVertexMatrix(kRegWorld, Matrix4{});
  context->SetVertexMatrix(kRegView, view_);
  SetMatrix(*context, kGSConst, kRegGSProjection, projection_);
  context->SelectTechnique(kTechniqueHeatShimmer);
  context->SelectGeometryShader(kGeometryShaderHeatShimmer);
  context->SelectPixelShader(kPixelShaderHeatShimmer);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaTestEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOff);
  const bool depthWas = context->SetDepthTest(true);
  context->SetCullMode(RenderContext::kCullNone);
  // A bend past the frame's edge reads the edge, not the other side (the noise tiles in the
  // shader).
  context->SetSamplerState(0, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Clamp);
  context->SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Clamp);
  context->SetTexture(kNormalSlot, shimmerNormal_);
  context->SetTexture(kMaskSlot, shimmerMask_);
  context->SetTextureView(kFrameSlot, copy->GetColorShaderView());

  const double seconds = InputManager::EngineGameTime();
  const float screen[4] = {static_cast<float>(width), static_cast<float>(height), 1.0f / static_cast<float>(width),
                           1.0f / static_cast<float>(height)};
  context->SetShaderConstants(kPSConst, kRegPSHeatShimmer, screen, 1);
  // Farthest first: nearer shimmers bend what is behind them.
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
    auto* shimmer = static_cast<HeatShimmer*>(it->node);
    if (shimmer == nullptr) continue;
    const auto& v = shimmer->parameters;
    shimmer->textures[0] = shimmerNormal_;
    shimmer->textures[1] = shimmerMask_;
    const float geometry[16] = {Finite(v[0][0], 1.0f), Finite(v[0][1], 1.0f), 0.0f, 0.0f,
                                Finite(v[0][2], 1.0f), Finite(v[0][3], 1.0f), 0.0f, 0.0f,
                                Scroll(v[1][0], seconds), Scroll(v[1][1], seconds), 0.0f, 0.0f,
                                Scroll(v[1][2], seconds), Scroll(v[1][3], seconds), 0.0f, 0.0f};
    context->SetShaderConstants(kGSConst, kRegGSHeatShimmer, geometry, 4);
    const float pixel[8] = {Finite(v[2][0], 0.0f), Finite(v[2][1], 0.0f), Finite(v[2][2], 0.0f), Finite(v[2][3], 0.0f),
                            kShimmerBendPerHeight, 0.0f, 0.0f, 0.0f};
    context->SetShaderConstants(kPSConst, kRegPSHeatShimmer + 1, pixel, 2);
    std::uint8_t vertex[kVertexSize];
    WriteVertex(vertex, it->centre, ShimmerQuadSize(*shimmer));
    context->DrawPrimitiveUP(platform::GpuTopology::PointList, 1, vertex, kVertexSize);
    shimmer->SetLastDrawnFrame(frameNumber_);
  }

  // The copy goes back to the pool unbound.
  context->ClearTextureSlot(kFrameSlot);
  copy->inUse = false;
  context->SelectGeometryShader(RenderContext::kNoShader);
  context->SetSamplerState(0, RenderContext::kSamplerAddressU, platform::GpuTextureAddress::Wrap);
  context->SetSamplerState(0, RenderContext::kSamplerAddressV, platform::GpuTextureAddress::Wrap);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetRenderState(RenderContext::kStateZWriteEnable, RenderContext::kStateOn);
  // The context swaps the two windings itself while the cull is flipped.
  context->SetCullMode(RenderContext::kCullCounterClockwise);
  context->SetDepthTest(depthWas);
}
