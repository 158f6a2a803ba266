/*
 * Starts a pit frog in the chasing state with updates on, and on message 2 or 6 kills first its
 * critter and then the script itself.
 */
#include "levels/carnival/houseomirrors/FrogHOMMain.h"

#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FrogHOMMain);

FrogHOMMain::FrogHOMMain(TorvaSceneNode* node) : PitFrogMain(node) {
  SetState(kStartState);
  EnableUpdate();
}

void FrogHOMMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base handles the message first, before the critter is killed below.
  PitFrogMain::HandleMessage(sender, number, argument);
  if (number != kMessageRespawn && number != kMessageReset) return;
  // A wave never outlives the hero's death.
  if (Critter* critter = GetCritter()) critter->Kill(false);
  Kill();
}
