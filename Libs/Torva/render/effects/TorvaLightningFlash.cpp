#include "render/effects/TorvaLightningFlash.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/GpuTypes.h"
#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "render/shaders/ShaderConstants.h"
#include "scene/InputManager.h"

namespace {

constexpr int kBaseWidth = 1920;
constexpr int kBaseHeight = 1080;

int BaseWidth() {
  const TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->GetDefaultWidth() > 0 ? renderer->GetDefaultWidth() : kBaseWidth;
}

int BaseHeight() {
  const TorvaRenderer* renderer = GetRenderer();
  return renderer != nullptr && renderer->GetDefaultHeight() > 0 ? renderer->GetDefaultHeight() : kBaseHeight;
}

}  // namespace

TorvaLightningFlash::TorvaLightningFlash(uint32_t colour, float rise, float fall)
    : TorvaSceneNode(kKindInterface),
      startTime_(InputManager::EngineGameTime()),
      peakTime_(startTime_ + static_cast<double>(rise)),
      endTime_(peakTime_ + static_cast<double>(fall)),
      colour_(colour),
      centerX_(static_cast<float>(BaseWidth() / 2)),
      centerY_(static_cast<float>(BaseHeight() / 2)) {
  SetFlags(kFlashFlags, true, false);
}

TorvaLightningFlash::~TorvaLightningFlash() = default;

void TorvaLightningFlash::SetScreenPosition(float x, float y) {
  centerX_ = x * 3.0f;
  centerY_ = y * 2.25f;
}

void TorvaLightningFlash::LateUpdate() {
  const double t = InputManager::EngineGameTime();
  if (endTime_ <= t) {
    Destroy();
    return;
  }
  const double d = t >= peakTime_ ? endTime_ : startTime_;
  // Clamped: a clock set back before the start would give a negative intensity.
  const float e = std::clamp(static_cast<float>(1.0 - (t - peakTime_) / (d - peakTime_)), 0.0f, 1.0f);
  halfWidth_ = static_cast<float>(BaseWidth()) * 3.0f * e;
  halfHeight_ = static_cast<float>(BaseHeight()) * 3.0f * e;
  colour_ = (colour_ & 0x00FFFFFFu) | static_cast<uint32_t>(static_cast<int>(e * 255.0f)) << 24;
}

void TorvaLightningFlash::Render(const Matrix4&) {
  RenderContext* context = GetRenderContext();
  TorvaRenderer* renderer = GetRenderer();
  if (context == nullptr || renderer == nullptr) return;

  // The position is in base units: the scaling maps them onto the target of whatever size,
  // so the flash lands at the same place on every display.
  const float w = static_cast<float>(renderer->GetSceneWidth());
  const float h = static_cast<float>(renderer->GetSceneHeight());
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  const float ortho[16] = {2.0f / w, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f / h, 0.0f, 0.0f,
                           0.0f,     0.0f, 1.0f, 0.0f, -1.0f, 1.0f,     0.0f, 1.0f};
  context->SetShaderConstants(kVSConst, kRegOrthoMatrix, ortho, 4);
  const float scaling[4] = {0.0f, 0.0f, w / static_cast<float>(BaseWidth()), h / static_cast<float>(BaseHeight())};
  context->SetShaderConstants(kVSConst, kRegOrthoScaling, scaling, 1);

  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  if (TextureCache* cache = GetTextureCache()) context->SetTexture(0, cache->GetCircleTexture());
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::One);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  const bool depthTest = context->SetDepthTest(false);

  const float corners[4][4] = {{centerX_ - halfWidth_, centerY_ - halfHeight_, 0.0f, 0.0f},
                               {centerX_ + halfWidth_, centerY_ - halfHeight_, 1.0f, 0.0f},
                               {centerX_ - halfWidth_, centerY_ + halfHeight_, 0.0f, 1.0f},
                               {centerX_ + halfWidth_, centerY_ + halfHeight_, 1.0f, 1.0f}};
  constexpr int kWords = kVertexSize / 4;
  std::array<uint32_t, 4 * kWords> vertices{};
  for (int i = 0; i < 4; ++i) {
    uint32_t* v = vertices.data() + i * kWords;
    v[0] = std::bit_cast<uint32_t>(corners[i][0]);
    v[1] = std::bit_cast<uint32_t>(corners[i][1]);
    v[2] = colour_;
    v[3] = std::bit_cast<uint32_t>(corners[i][2]);
    v[4] = std::bit_cast<uint32_t>(corners[i][3]);
    v[5] = std::bit_cast<uint32_t>(0.0f);
    v[6] = std::bit_cast<uint32_t>(0.0f);
  }
  context->DrawPrimitiveUP(platform::GpuTopology::TriangleStrip, 4, vertices.data(), kVertexSize);

  context->BindDefaultTexture(0);
  context->SetDepthTest(depthTest);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}
