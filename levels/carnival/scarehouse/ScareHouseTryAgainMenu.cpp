/*
 * Asks the player one question and turns the answer into a message for the ride script. The
 * constructor samples the buttons, LateUpdate waits until the menu is armed and then polls the
 * shared prompt, and Render only draws the text. The first answer ends the menu, so the ride hears
 * at most one.
 */
#include "levels/carnival/scarehouse/ScareHouseTryAgainMenu.h"

#include "core/FontManager.h"
#include "core/LocalizedStrings.h"
#include "levels/carnival/scarehouse/RideState.h"
#include "levels/common/TryAgainPrompt.h"
#include "render/assets/BitmapFont.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "ui/UINode.h"

namespace {

InputManager* ScareHouseTryAgainInput() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

// No device counts as both buttons up, so a menu made without one arms at once.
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
  const InputManager* input = ScareHouseTryAgainInput();
  if (input == nullptr || input->inputBlocked || input->IsPaused()) return;
  // The frame that sees the buttons released only arms the menu; answers are read from the next
  // frame on. With accept held at creation, armed starts false and that press is never taken as an
  // answer.
  if (!armed) {
    armed = ScareHouseTryAgainButtonsUp(input->GetActiveDevice());
    return;
  }
  // The pause's own page takes the buttons while it is open, and START only opens it.
  const level_common::PromptAnswer read = level_common::ReadPromptAnswer();
  if (read == level_common::PromptAnswer::kNone) return;
  const int32_t answer = read == level_common::PromptAnswer::kAccept ? scarehouse::kRideTryAgain
                                                                      : scarehouse::kRideQuit;
  // A ride that has ended leaves nobody to tell, but the menu still goes.
  if (TorvaScript* script = ride.Get()) TorvaScript::Deliver(*script, nullptr, answer, 0);
  Destroy();
}
