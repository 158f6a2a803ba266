/*
 * Starts the crab in its chase state and replaces the shared crab's handling of death, respawn and
 * reset.
 */
#include "levels/carnival/houseomirrors/CrabHOMMain.h"

#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CrabHOMMain);

CrabHOMMain::CrabHOMMain(TorvaSceneNode* node) : BrackishCrabMain(node) {
  SetState(kStartState);
  EnableUpdate();
}

void CrabHOMMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageDied) {
    // The death message bypasses BrackishCrabMain, so the walk sound is stopped here, before
    // MonsterMain handles the death.
    StopWalkSound();
    SpawnHomCrablets();
    MonsterMain::HandleMessage(sender, number, argument);
    return;
  }
  BrackishCrabMain::HandleMessage(sender, number, argument);
  if (number != kMessageRespawn && number != kMessageReset) return;
  // A wave never outlives the hero's death.
  if (Critter* critter = GetCritter()) critter->Kill(false);
  Kill();
}

void CrabHOMMain::SpawnHomCrablets() { SpawnCrablets(kCrabletName, kCrabletType, nullptr); }
