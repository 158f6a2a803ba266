#include "levels/cryptcity/ratrace/RatRaceTryAgainMenu.h"

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/ratrace/RatRace.h"
#include "player/Taddo.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "ui/UINode.h"

RatRaceTryAgainMenu::RatRaceTryAgainMenu() : TorvaSceneNode(kKindInterface) {
  // The answer goes to the rat found by name: it may be gone by then.
  font = FontManager::Get().GetFont("pauseCounters");
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
}

RatRaceTryAgainMenu::~RatRaceTryAgainMenu() = default;

void RatRaceTryAgainMenu::Render(const Matrix4& /*world*/) {
  if (font == nullptr) return;
  const UiLayout screen = GetUiLayout();
  font->SetScale(1.0f, 1.0f);
  font->DrawText(screen.width * 0.5f, screen.height * 0.5f, kOpaqueWhite,
                 GetLocalizedStrings().GetString("rrtryagain", true), BitmapFont::kAlignCentre, 0.0f);
}

void RatRaceTryAgainMenu::LateUpdate() {
  if (!IsAlive()) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr || input->inputBlocked) return;
  const InputDevice* device = input->GetActiveDevice();
  const int command = input->GetMenuDirection();
  int32_t answer = 0;
  if ((device != nullptr && device->WasPressed(PadButtonNumber::A)) || command == kMenuAccept) {
    answer = ratrace::kRatTryAgain;
  } else if ((device != nullptr && device->WasPressed(PadButtonNumber::B)) || command == kMenuBack) {
    // The press that gave up reaches nothing else this frame (the pause key among them).
    input->keyPressed.fill(false);
    answer = ratrace::kRatGiveUp;
  } else {
    return;
  }
  PlayFrontButton();
  level_common::SendTo(ratrace::kRatName, nullptr, answer);
  Destroy();
  Taddo* hero = level_common::Hero();
  if (hero != nullptr) {
    hero->fields.respawnAllowed = true;
    if (answer == ratrace::kRatGiveUp) hero->PopScriptsToBase();
  }
}
