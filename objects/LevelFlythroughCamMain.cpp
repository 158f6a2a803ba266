/*
 * Holds the hero still while a camera flies its path, then passes control on. Activate freezes and
 * hides him, and messages 20 and 21 store the cutscene name and the hint. When the path ends,
 * OnAnimationFinished gives the view back and starts the cutscene if its class is registered, or
 * else calls the installed fallback. The cutscene name must therefore arrive before the path ends.
 */
#include "objects/LevelFlythroughCamMain.h"

#include "core/HeroInterface.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(LevelFlythroughCamMain);

namespace {

LevelFlythroughCamMain::ArrivalFallback g_fallback = nullptr;

// Null text becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string TextOf(MessageArgument argument) {
  const char* text = argument.AsString();
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

void LevelFlythroughCamMain::SetArrivalFallback(ArrivalFallback fallback) { g_fallback = fallback; }

LevelFlythroughCamMain::LevelFlythroughCamMain(TorvaSceneNode* node) : TorvaScript(node) {}

LevelFlythroughCamMain::~LevelFlythroughCamMain() = default;

void LevelFlythroughCamMain::Activate() {
  HeroInterface& hero = CoreServices::GetHero();
  hero.SetControlEnabled(false);
  hero.SetVehicleControlEnabled(false);
  hero.SetFrozen(true);
  hero.SetAnimationSpeed(0.0f);
  if (Critter* heroNode = GetCritterManagerInterface().GetHero()) {
    heroNode->speedAfterSlide = 0.0f;
    heroNode->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
  EnableUpdate();
}

void LevelFlythroughCamMain::OnTimer(int32_t id) {
  if (id == kHintTimer && !hint.empty()) CoreServices::GetHero().QueueVoiceLine(hint, std::string());
}

void LevelFlythroughCamMain::OnAnimationFinished() {
  DisableUpdate();
  HeroInterface& hero = CoreServices::GetHero();
  const CameraManager* manager = GetCameraManager();
  // Looked up before RestorePlayerCamera, while the current name is still the one the flight ended
  // on.
  if (GameCam* current = manager != nullptr ? manager->FindCamera(manager->GetCurrentName()) : nullptr) {
    hero.SnapCameraToNode(current);
  }
  RestorePlayerCamera(1.0f);
  SetCameraSwitchNotifiesHud(true);
  // The hero stays frozen and hidden for what follows the flight.
  ScriptManager& scripts = ScriptManager::Instance();
  if (!cutsceneName.empty() && scripts.IsClassRegistered(cutsceneName)) {
    // The arrival locator set this name before the flight; it is dropped as the cutscene itself
    // starts.
    hero.SetPendingCutscene(std::string());
    scripts.CreateScript(cutsceneName, nullptr);
  } else if (g_fallback != nullptr) {
    g_fallback(this);
  }
}

void LevelFlythroughCamMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageCutsceneName) {
    cutsceneName = TextOf(argument);
  } else if (number == kMessageHint) {
    hint = TextOf(argument);
    // An empty hint starts no timer, and OnTimer checks again in case a later message emptied it.
    if (!hint.empty()) PostTimedMessage(kHintTimer, kHintDelay, false);
  }
}
