#include "render/MetricsOverlay.h"

#include "render/BuiltInShaders.h"
#include "render/RenderContext.h"
#include "render/TorvaRenderer.h"

namespace {

constexpr std::uint32_t kBlendSrcAlpha = 5;
constexpr std::uint32_t kBlendInvSrcAlpha = 6;
constexpr std::uint32_t kAddressClamp = 3;

}  // namespace

void DrawMetricsOverlay() {
  RenderContext* context = GetRenderContext();
  if (context == nullptr) return;
  context->SelectTechnique(kTechniqueOrthographic);
  context->SelectPixelShader(kPixelShaderBasicOneTexture);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, 1);
  context->SetRenderState(RenderContext::kStateSrcBlend, kBlendSrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, kBlendInvSrcAlpha);
  context->SetSamplerState(0, RenderContext::kSamplerAddressU, kAddressClamp);
  context->SetSamplerState(0, RenderContext::kSamplerAddressV, kAddressClamp);
  // The bars are sized by the debug console's font, and the game never makes a debug
  // console, so the overlay sets its states and draws nothing.
}
