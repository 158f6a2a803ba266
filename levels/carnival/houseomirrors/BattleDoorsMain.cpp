/*
 * Adds a closing clip of its own to the basic door and turns a respawn or reset into an extra open
 * message.
 */
#include "levels/carnival/houseomirrors/BattleDoorsMain.h"

#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BattleDoorsMain);

BattleDoorsMain::BattleDoorsMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  closeClip = FindHeroClip("battleDoors_close");
}
BattleDoorsMain::~BattleDoorsMain() = default;

void BattleDoorsMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base goes first, so the open message below has the last word over its respawn or reset
  // handling.
  BasicDoorMain::HandleMessage(sender, number, argument);
  // A hero who died in the fight finds the doors open again.
  if (number == kMessageRespawn || number == kMessageReset) BasicDoorMain::HandleMessage(sender, kMessageSetOpen, 0);
}
