#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "ui/UINode.h"

GatekeeperTryAgainMenu::GatekeeperTryAgainMenu(TorvaScript* /*jazzGuy*/) : TorvaSceneNode(kKindInterface) {
  // The answer goes to the jazz guy found by name: he may be gone by then.
  font = FontManager::Get().GetFont("pauseCounters");
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
}

GatekeeperTryAgainMenu::~GatekeeperTryAgainMenu() = default;

void GatekeeperTryAgainMenu::Render(const Matrix4& /*world*/) {
  if (font == nullptr) return;
  // The middle of the layout, whatever the window's size.
  const UiLayout screen = GetUiLayout();
  font->SetScale(1.0f, 1.0f);
  font->DrawText(screen.width * 0.5f, screen.height * 0.5f, kOpaqueWhite,
                 GetLocalizedStrings().GetString("gktryagain", true), BitmapFont::kAlignCentre, 0.0f);
}

void GatekeeperTryAgainMenu::LateUpdate() {
  if (!IsAlive()) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr || input->inputBlocked) return;
  const InputDevice* device = input->GetActiveDevice();
  const int command = input->GetMenuDirection();
  int32_t answer = 0;
  if ((device != nullptr && device->WasPressed(PadButtonNumber::A)) || command == kMenuAccept) {
    PlayFrontButton();
    answer = gatekeeper::kJazzTryAgain;
  } else if ((device != nullptr && device->WasPressed(PadButtonNumber::B)) || command == kMenuBack) {
    PlayFrontButton();
    // The press that gave up reaches nothing else this frame (the pause key among them).
    input->keyPressed.fill(false);
    answer = gatekeeper::kJazzGiveUp;
  } else {
    return;
  }
  gatekeeper::Send(gatekeeper::FindNamedScript(gatekeeper::kJazzGuyName), nullptr, answer, 0);
  Destroy();
}
