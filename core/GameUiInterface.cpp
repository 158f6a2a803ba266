/*
 * Keeps three plain pointers: the installed interface, the current GameUI and the current HUD. The
 * two base classes register themselves when constructed and clear the pointer when destroyed,
 * while SetGameUi swaps the interface that makes them. None of the pointers owns its object, so an
 * installed interface has to outlive its use.
 */
#include "core/GameUiInterface.h"

#include <algorithm>

#include "render/device/LoadScreen.h"
#include "render/device/RenderContext.h"
#include "render/device/TorvaRenderer.h"
#include "scene/TorvaSceneNode.h"
#include "scene/TorvaScript.h"

namespace {

GameUiInterface* g_ui = nullptr;
GameUIBase* g_currentGameUi = nullptr;
HUDUIBase* g_currentHud = nullptr;

// The last frame the player saw, darkened to black as the load begins and
// uncovering the new level as it ends. Nothing else is shown while loading.
class PlainLoadScreen final : public LoadScreen {
 public:
  void Finish() override {}
  void Draw(float opacity) override {
    TorvaRenderer* renderer = GetRenderer();
    if (renderer == nullptr || renderer->GetContext() == nullptr) return;
    RenderContext& context = *renderer->GetContext();
    // The blending state is read before the rectangle is drawn and put back after it, so the
    // caller's setting survives.
    const std::uint32_t blending = context.GetRenderState(RenderContext::kStateAlphaBlendEnable);
    const float clamped = std::clamp(opacity, 0.0f, 1.0f);
    // Rounds to the nearest step: an opacity of 0.5 gives 127.5 + 0.5 = 128, shifted into the top
    // byte over black.
    const auto alpha = static_cast<std::uint32_t>(clamped * 255.0f + 0.5f);
    renderer->DrawRectangle(RenderRect{0.0f, 0.0f, float(LoadScreen::kTargetWidth), float(LoadScreen::kTargetHeight)},
                            alpha << 24);
    context.SetRenderState(RenderContext::kStateAlphaBlendEnable, blending);
  }
};

// Never destroyed: a level torn down at exit may still reach it.
GameUiInterface& DefaultUi() {
  static GameUiInterface* const instance = new GameUiInterface();
  return *instance;
}

}  // namespace

GameUIBase::GameUIBase() { g_currentGameUi = this; }

GameUIBase::~GameUIBase() {
  // A newer GameUI may already be current when an old one is deleted; the test keeps the newer one
  // registered.
  if (g_currentGameUi == this) g_currentGameUi = nullptr;
}

HUDUIBase::HUDUIBase() { g_currentHud = this; }

HUDUIBase::~HUDUIBase() {
  if (g_currentHud == this) g_currentHud = nullptr;
}

std::unique_ptr<GameUIBase> GameUiInterface::CreateGameUI() { return std::make_unique<GameUIBase>(); }

LoadScreen* GameUiInterface::CreateLoadScreen(const std::string&, const std::string&, bool) {
  return new PlainLoadScreen();
}

bool SendHudWidgetMessage(const std::string& widgetName, int32_t number, MessageArgument argument) {
  HUDUIBase* hud = CoreServices::GetCurrentHud();
  if (hud == nullptr) return false;
  TorvaSceneNode* widget = hud->FindWidget(widgetName);
  // False means nothing was sent; true means only that a script was called, not that it used the
  // message.
  if (widget == nullptr || widget->GetScript() == nullptr) return false;
  widget->GetScript()->HandleMessage(nullptr, number, argument);
  return true;
}

namespace CoreServices {

GameUiInterface& GetGameUi() { return g_ui != nullptr ? *g_ui : DefaultUi(); }
void SetGameUi(GameUiInterface* ui) { g_ui = ui; }

GameUIBase* GetCurrentGameUI() { return g_currentGameUi; }
HUDUIBase* GetCurrentHud() { return g_currentHud; }

}  // namespace CoreServices
