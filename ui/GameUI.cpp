/*
 * Times each frame on the real clock and readies the blend state the interface draws with.
 * Construction makes the object the current one and starts the clock, so the first Update measures
 * from there.
 */
#include "ui/GameUI.h"

#include "core/FontManager.h"
#include "foundation/CoreSystem.h"
#include "platform/GpuTypes.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/ShaderCache.h"

namespace {

GameUI* g_gameUi = nullptr;

}  // namespace

GameUI::GameUI() : font(FontManager::Get().GetFont("font")), lastTime(GetSeconds()) { g_gameUi = this; }

GameUI::~GameUI() {
  // A newer root may already have taken the pointer over; then it stays.
  if (g_gameUi == this) g_gameUi = nullptr;
}

GameUI* GameUI::Get() { return g_gameUi; }

void GameUI::Update() {
  GetShaderCache().Update();
  const double now = GetSeconds();
  frameStep = static_cast<float>(now - lastTime);
  lastTime = now;
}

void GameUI::Draw() {
  if (!visible) return;
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = renderer != nullptr ? renderer->GetContext() : nullptr;
  if (context == nullptr) return;
  // Nothing is drawn here: blending ends switched off and the depth test as it was, but the
  // source-alpha blend factors stay selected.
  context->SelectBasicPixelShader();
  context->SetRenderState(RenderContext::kStateSrcBlend, platform::GpuBlend::SrcAlpha);
  context->SetRenderState(RenderContext::kStateDestBlend, platform::GpuBlend::InvSrcAlpha);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOn);
  const bool depthTest = context->SetDepthTest(false);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetDepthTest(depthTest);
}
