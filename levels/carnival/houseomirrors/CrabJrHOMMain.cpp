/*
 * Starts the junior crab chasing at once and removes both critter and script on a respawn or
 * reset.
 */
#include "levels/carnival/houseomirrors/CrabJrHOMMain.h"

#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CrabJrHOMMain);

CrabJrHOMMain::CrabJrHOMMain(TorvaSceneNode* node) : BrackishCrabJrMain(node) {
  SetState(kStartState);
  EnableUpdate();
}

void CrabJrHOMMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BrackishCrabJrMain::HandleMessage(sender, number, argument);
  // Other messages, its death included, end with the base's handling.
  if (number != kMessageRespawn && number != kMessageReset) return;
  // A wave never outlives the hero's death.
  if (Critter* critter = GetCritter()) critter->Kill(false);
  Kill();
}
