/*
 * Draws one texture as a square of fixed size near the screen centre, in screen coordinates, with
 * the depth test off while it does so.
 */
#include "ui/AimingUI.h"

#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "render/shaders/BuiltInShaders.h"
#include "ui/CounterIcons.h"

namespace {


}  // namespace

AimingUI::AimingUI() { SetFlyInOffset(Vector3()); }

AimingUI::~AimingUI() = default;

// On a 1280 by 720 screen this gives left 605, top 331, right 669 and bottom 395.
ScreenRect AimingUI::GetQuad(float width, float height) {
  const float left = width * 0.5f - 35.0f;
  const float top = height * 0.5f - 29.0f;
  return ScreenRect{left, top, left + kSize, top + kSize};
}

void AimingUI::Render(const Matrix4& /*world*/) {
  RenderContext* context = GetRenderContext();
  if (!IsAlive() || context == nullptr) return;
  context->SelectTechnique(kTechniqueOrthographic);
  // The call hands back the former setting, which is restored after the draw; blending is simply
  // switched off.
  const bool depthTest = context->SetDepthTest(false);
  const UiLayout layout = GetUiLayout();
  const ScreenRect quad = GetQuad(layout.width, layout.height);
  counter_icons::DrawTexturedQuad(counter_icons::FindTexture("TargetingCrosshairs"), quad.left, quad.top, kSize, kSize,
                                  1.0f, 1.0f, kOpaqueWhite);
  context->SetDepthTest(depthTest);
  context->SetRenderState(RenderContext::kStateAlphaBlendEnable, RenderContext::kStateOff);
}
