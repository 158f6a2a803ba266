/*
 * Shows the crash question as two centred lines, sends the player's answer to the plane's script
 * as one message and then destroys itself. The ride's pause page is described once, in a static
 * record of names, positions and callbacks, which a static object registers at program start. The
 * free functions at the end pass drawing and input to that record and quitting to the common leave
 * routine.
 */
#include "levels/sewers/throttleup/ThrottleUpTryAgainMenu.h"

#include "core/FontManager.h"
#include "core/GameUiInterface.h"
#include "core/LocalizedStrings.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/RidePausePage.h"
#include "levels/common/TryAgainPrompt.h"
#include "levels/sewers/throttleup/ThrottleUpRide.h"
#include "render/assets/BitmapFont.h"
#include "scene/SoundManager.h"
#include "scene/TorvaScript.h"
#include "ui/UINode.h"

namespace {

bool ThrottleUpCrashed() { return throttleup::GetRideShared().planeCrashed; }

TorvaScript* ThrottleUpPlaneScript() { return level_common::TopScriptOf(throttleup::kPlaneName); }

const RidePausePage& ThrottleUpPage() {
  static const RidePausePage page = [] {
    RidePausePage made;
    made.areaName = throttleup::kAreaName;
    made.columnX = 750.0f;
    made.restartY = 520.0f;
    made.quitY = 588.0f;
    made.selectY = 678.0f;
    made.barX = 490.0f;
    // Points into the static shared state. A zone load assigns new values in place, so the pointer
    // stays valid and the selection goes back to 0.
    made.selection = &throttleup::GetRideShared().pauseSelection;
    made.halted = &ThrottleUpCrashed;
    made.restartTarget = &ThrottleUpPlaneScript;
    made.restartValue = throttleup::kPlaneRestart;
    made.quit = &QuitThrottleUpRide;
    return made;
  }();
  return page;
}

struct ThrottleUpPauseHookRegistrar {
  ThrottleUpPauseHookRegistrar() { RegisterRidePausePage<&ThrottleUpPage>(); }
};
const ThrottleUpPauseHookRegistrar gThrottleUpPauseHookRegistrar;

}  // namespace

ThrottleUpTryAgainMenu::ThrottleUpTryAgainMenu(TorvaScript* planeScript)
    : TorvaSceneNode(kKindInterface), plane(planeScript) {
  font = FontManager::Get().GetFont("pauseCounters");
  PlaySound("frontdialog", 0, nullptr, false, 0.0f, 0.0f);
  // If the text is not found the message stays empty and only the question is readable.
  if (const char16_t* text = GetLocalizedStrings().GetString("tuplanecrash", false)) message = text;
  CoreServices::GetGameUi().ClearOnScreenText(false);
}

ThrottleUpTryAgainMenu::~ThrottleUpTryAgainMenu() = default;

void ThrottleUpTryAgainMenu::Render(const Matrix4& /*world*/) {
  if (font == nullptr) return;
  // In the interface's layout, as every line of the HUD, whatever the display's size.
  font->SetScale(1.0f, 1.0f);
  font->DrawText(kTextX, kMessageY, kOpaqueWhite, message.c_str(), BitmapFont::kAlignCentre, 0.0f);
  font->DrawText(kTextX, kQuestionY, kOpaqueWhite, GetLocalizedStrings().GetString("tutryagain", true),
                 BitmapFont::kAlignCentre, 0.0f);
}

void ThrottleUpTryAgainMenu::LateUpdate() {
  // A destroyed menu may still be updated before it is removed; this keeps it from sending a
  // second answer.
  if (!IsAlive()) return;
  // Nothing while the window is inactive or the game paused: the menu waits.
  const level_common::PromptAnswer read = level_common::ReadPromptAnswer();
  if (read == level_common::PromptAnswer::kNone) return;
  const int32_t answer = read == level_common::PromptAnswer::kAccept ? throttleup::kPlaneTryAgain
                                                                      : throttleup::kPlaneGiveUp;
  // If the plane's script has gone, the answer reaches nobody but the menu still closes.
  if (TorvaScript* script = plane.Get()) script->HandleMessage(nullptr, answer, 0);
  Destroy();
}

bool UpdateThrottleUpPausePage(BitmapFont* font) { return ThrottleUpPage().Draw(font); }

void HandleThrottleUpPauseInput() { ThrottleUpPage().HandleInput(); }

void QuitThrottleUpRide() {
  LeaveRideFromPause(throttleup::kSewersLevel, throttleup::kRocketLabArea, throttleup::kLeaveLocator);
}
