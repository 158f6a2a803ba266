#include "ui/AimingUI.h"

#include "render/assets/TextureCache.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

}  // namespace

AimingUI::AimingUI() { SetFlyInOffset(Vector3()); }

AimingUI::~AimingUI() = default;

ScreenRect AimingUI::GetQuad(float width, float height) {
  const float left = width * 0.5f - 35.0f;
  const float top = height * 0.5f - 29.0f;
  return ScreenRect{left, top, left + kSize, top + kSize};
}

void AimingUI::Render(const Matrix4& /*world*/) {
  RenderContext* context = GetRenderContext();
  if (!IsAlive() || context == nullptr) return;
  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectBasicPixelShader();
  TextureCache* textures = GetTextureCache();
  context->SetTexture(0, textures != nullptr ? textures->Get("TargetingCrosshairs") : TextureHandle());
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  const bool depthTest = context->SetDepthTest(false);
  const UiLayout layout = GetUiLayout();
  const ScreenRect quad = GetQuad(layout.width, layout.height);
  const ScreenQuadCorner corners[4] = {{quad.left, quad.top, 0.0f, 1.0f, kWhite, 0.0f, 0.0f},
                                       {quad.right, quad.top, 0.0f, 1.0f, kWhite, 1.0f, 0.0f},
                                       {quad.right, quad.bottom, 0.0f, 1.0f, kWhite, 1.0f, 1.0f},
                                       {quad.left, quad.bottom, 0.0f, 1.0f, kWhite, 0.0f, 1.0f}};
  DrawScreenQuad(corners);
  context->SetDepthTest(depthTest);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}
