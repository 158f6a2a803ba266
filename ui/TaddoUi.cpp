/*
 * Passes the game core's interface and fade calls on to the current HUD and builds interface
 * objects on request. Each of the two service classes registers itself with CoreServices in its
 * constructor, so the two globals at the end put them in place during static initialisation.
 * Neither keeps state of its own: the HUD calls look it up afresh through HUDUI::Get(), so a HUD
 * can be replaced between calls. Calls that name a text by key turn it into localized text before
 * the HUD sees it.
 */
#include "ui/TaddoUi.h"

#include "core/GameUiInterface.h"
#include "core/HudInterface.h"
#include "core/LocalizedStrings.h"
#include "ui/AimingUI.h"
#include "ui/EyeUI.h"
#include "ui/GameUI.h"
#include "ui/CreditsText.h"
#include "ui/HUDUI.h"
#include "ui/TaddoLoadScreen.h"
#include "ui/TrolleyScreen.h"

namespace {

const char16_t* UiLocalized(const std::string& key) { return GetLocalizedStrings().GetString(key, false); }

class TaddoUi final : public GameUiInterface {
 public:
  TaddoUi() { CoreServices::SetGameUi(this); }
  ~TaddoUi() override {
    // Clears the slot only while this object still fills it, so a service that was put in its
    // place stays installed.
    if (&CoreServices::GetGameUi() == this) CoreServices::SetGameUi(nullptr);
  }

  std::unique_ptr<GameUIBase> CreateGameUI() override { return std::make_unique<GameUI>(); }
  std::unique_ptr<HUDUIBase> CreateHud() override { return std::make_unique<HUDUI>(); }
  LoadScreen* CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) override {
    return new TaddoLoadScreen(levelPath, areaName, saving);
  }
  void EndSaving(LoadScreen& screen, bool written) override {
    // Casting the address rather than the reference gives null for another kind of load screen,
    // which is then left alone, instead of throwing.
    if (auto* taddo = dynamic_cast<TaddoLoadScreen*>(&screen)) taddo->EndSaving(written);
  }
  // The leading :: picks the free function; without it the method would call itself without end.
  void FreeCreditsText() override { ::FreeCreditsText(); }

  void AddOnScreenText(const std::string& key, int32_t tag) override {
    if (HUDUI* hud = HUDUI::Get()) hud->AddOnScreenText(UiLocalized(key), tag);
  }
  void AddOnScreenWideText(const std::u16string& text, int32_t tag) override {
    if (HUDUI* hud = HUDUI::Get()) hud->AddOnScreenText(text, tag);
  }
  void ClearOnScreenText(bool destroyEffects) override {
    if (HUDUI* hud = HUDUI::Get()) hud->ClearOnScreenText(destroyEffects);
  }
  void QueueSubtitle(const std::string& key, float seconds) override {
    if (HUDUI* hud = HUDUI::Get()) hud->QueueSubtitle(UiLocalized(key), seconds);
  }
  void DropSubtitle() override {
    if (HUDUI* hud = HUDUI::Get()) hud->DropSubtitle();
  }
  bool HasOnScreenText(const std::string& key) const override {
    const HUDUI* hud = HUDUI::Get();
    // Asks by the localized text, the same form in which AddOnScreenText hands it over, so the key
    // itself is never compared.
    return hud != nullptr && hud->HasOnScreenText(UiLocalized(key));
  }
  void SetOnScreenTextHold(bool hold) override {
    if (HUDUI* hud = HUDUI::Get()) hud->holdOnScreenText = hold;
  }
  TorvaSceneNode* CreateEyeOverlay() override { return new EyeUI(); }
  TorvaSceneNode* CreateAimingCrosshair() override { return new AimingUI(); }

  void FlyOnWidget(const std::string& name) override {
    if (UINode* widget = FindWidget(name)) widget->FlyOn();
  }
  void SetWidgetFollowsHeroOpacity(const std::string& name, bool follow) override {
    if (UINode* widget = FindWidget(name)) widget->followHeroOpacity = follow;
  }
  void ShowActionPrompt(const std::u16string& text) override {
    if (HUDUI* hud = HUDUI::Get()) hud->ShowActionPrompt(text);
  }
  void HideActionPrompt() override {
    if (HUDUI* hud = HUDUI::Get()) hud->promptShown = false;
  }
  TorvaSceneNode* CreateTrolleyScreen() override { return new TrolleyScreen(); }
  void SetHudOverrideNode(TorvaSceneNode* node) override {
    // A null node, or one that is not a UINode, casts to null and so clears the override.
    if (HUDUI* hud = HUDUI::Get()) hud->overrideNode = dynamic_cast<UINode*>(node);
  }

 private:
  // Returns null without a HUD, so callers need just one test before they touch the widget.
  static UINode* FindWidget(const std::string& name) {
    const HUDUI* hud = HUDUI::Get();
    return hud != nullptr ? hud->FindUiWidget(name) : nullptr;
  }
};

class TaddoHud final : public HudInterface {
 public:
  TaddoHud() { CoreServices::SetHud(this); }
  ~TaddoHud() override {
    if (&CoreServices::GetHud() == this) CoreServices::SetHud(nullptr);
  }

  bool IsScreenFadeActive() const override {
    const HUDUI* hud = HUDUI::Get();
    return hud != nullptr && hud->fadeActive;
  }
  void SetScreenFadeActive(bool active) override {
    if (HUDUI* hud = HUDUI::Get()) hud->fadeActive = active;
  }
  void SetFadeTime(float seconds) override {
    if (HUDUI* hud = HUDUI::Get()) hud->SetFadeTime(seconds);
  }
};

TaddoUi g_taddoUi;
TaddoHud g_taddoHud;

}  // namespace

GameUiInterface& GetTaddoUiService() { return g_taddoUi; }
HudInterface& GetTaddoHudService() { return g_taddoHud; }
