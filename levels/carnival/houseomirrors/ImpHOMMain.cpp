/*
 * Puts an imp into its start state with updates on at construction, and kills its critter and then
 * the script on a respawn or reset message.
 */
#include "levels/carnival/houseomirrors/ImpHOMMain.h"

#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ImpHOMMain);

ImpHOMMain::ImpHOMMain(TorvaSceneNode* node) : ImpMain(node) {
  SetState(kStartState);
  EnableUpdate();
}

void ImpHOMMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  ImpMain::HandleMessage(sender, number, argument);
  // Any other message ends with the base's handling.
  if (number != kMessageRespawn && number != kMessageReset) return;
  // A wave never outlives the hero's death.
  if (Critter* critter = GetCritter()) critter->Kill(false);
  Kill();
}
