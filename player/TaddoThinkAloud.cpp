/*
 * Keeps the cue that arrives by message, hands it to the hero's voice queue and ends the state
 * when a sound of that name finishes.
 */
#include "player/TaddoThinkAloud.h"

#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoThinkAloud);

TaddoThinkAloud::TaddoThinkAloud(TorvaSceneNode* node) : TaddoCutScene(node) {}

void TaddoThinkAloud::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != kMessageSpeak) {
    CritterMain::HandleMessage(sender, number, argument);
    return;
  }
  const char* cue = argument.AsString();
  // A null text becomes an empty cue, which OnSoundFinished ignores.
  dialogueCue = cue != nullptr ? cue : "";
  if (Taddo* hero = GetTaddo()) hero->QueueVoiceLine(dialogueCue, "");
}

void TaddoThinkAloud::OnSoundFinished(const std::string& name) {
  // An empty cue never started a line, so no line's end is his.
  if (dialogueCue.empty() || name != dialogueCue) return;
  Kill();
  RestorePlayerCamera(0.0f);
}
