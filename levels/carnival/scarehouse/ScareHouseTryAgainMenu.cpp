#include "levels/carnival/scarehouse/ScareHouseTryAgainMenu.h"

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "platform/VirtualKeys.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "ui/HUDUI.h"
#include "ui/UINode.h"

namespace {

InputManager* ScareHouseTryAgainInput() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

bool ScareHouseTryAgainButtonsUp(const InputDevice* device) {
  return device == nullptr ||
         (!device->IsDown(ScareHouseTryAgainMenu::kPadAccept) && !device->IsDown(ScareHouseTryAgainMenu::kPadBack));
}

}  // namespace

ScareHouseTryAgainMenu::ScareHouseTryAgainMenu(TorvaScript* rideScript)
    : TorvaSceneNode(kKindInterface), ride(rideScript) {
  font = FontManager::Get().GetFont("pauseCounters");
  const InputManager* input = ScareHouseTryAgainInput();
  armed = ScareHouseTryAgainButtonsUp(input != nullptr ? input->GetActiveDevice() : nullptr);
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
}

ScareHouseTryAgainMenu::~ScareHouseTryAgainMenu() = default;

void ScareHouseTryAgainMenu::Render(const Matrix4& /*world*/) {
  if (font == nullptr) return;
  // The middle of the layout, whatever the window's size.
  const UiLayout screen = GetUiLayout();
  font->SetScale(1.0f, 1.0f);
  font->DrawText(screen.width * 0.5f, screen.height * 0.5f, kOpaqueWhite,
                 GetLocalizedStrings().GetString("shtryagain", true), BitmapFont::kAlignCentre, 0.0f);
}

void ScareHouseTryAgainMenu::LateUpdate() {
  if (!IsAlive()) return;
  InputManager* input = ScareHouseTryAgainInput();
  if (input == nullptr || input->inputBlocked) return;
  // The pause's own page takes the buttons while it is open.
  if (const HUDUI* hud = HUDUI::Get(); hud != nullptr && hud->pauseOpen) return;
  const InputDevice* device = input->GetDevice(0);
  if (!armed) {
    armed = ScareHouseTryAgainButtonsUp(device);
    return;
  }
  const int command = input->GetMenuDirection();
  int32_t answer = 0;
  if ((device != nullptr && device->WasPressed(kPadAccept)) || command == kMenuAcceptCommand) {
    answer = scarehouse::kRideTryAgain;
  } else if ((device != nullptr && device->WasPressed(kPadBack)) || command == kMenuBackCommand) {
    answer = scarehouse::kRideQuit;
  } else {
    return;
  }
  // Escape is the pause's key too: taken as the answer, it opens no pause behind it.
  input->keyPressed[platform::VK_ESCAPE] = false;
  PlayFrontButton();
  if (TorvaScript* script = ride.Get()) TorvaScript::Deliver(*script, nullptr, answer, 0);
  Destroy();
}
