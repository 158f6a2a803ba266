/*
 * Raises a level on the game clock and draws it as a black rectangle over the whole layout;
 * reaching 1 clears the rate, so LateUpdate then returns early.
 */
#include "ui/FadeToBlack.h"

#include <algorithm>

#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "ui/FrontEndMenu.h"

FadeToBlack::FadeToBlack() {
  level = 0.0f;
  rate = 0.0f;
}

FadeToBlack::~FadeToBlack() = default;

void FadeToBlack::LateUpdate() {
  if (rate <= 0.0f) return;
  level += rate * FrontEndGameStep();
  if (level >= 1.0f) {
    level = 1.0f;
    rate = 0.0f;
  }
}

// The factor 255.5 is cut to a whole number: level 1 gives 255 and level 0.5 gives 127.75, so 127.
uint32_t FadeToBlack::GetAlpha() const {
  const float clamped = std::clamp(level, 0.0f, 1.0f);
  return static_cast<uint32_t>(clamped * 255.5f);
}

void FadeToBlack::Render(const Matrix4& /*world*/) {
  if (level <= 0.0f) return;
  TorvaRenderer* renderer = GetRenderer();
  RenderContext* context = renderer != nullptr ? renderer->GetContext() : nullptr;
  if (context == nullptr) return;
  const bool depthTest = context->SetDepthTest(false);
  const UiLayout layout = GetUiLayout();
  DrawScreenRectangle(0.0f, 0.0f, layout.width, layout.height, GetAlpha() << 24);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
  context->SetDepthTest(depthTest);
}
