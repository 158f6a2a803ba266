/*
 * Gives a door its clip, camera and node flag, and closes it on one message.
 */
#include "levels/carnival/insidevexmobot/FinalBridgeMain.h"

#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FinalBridgeMain);

FinalBridgeMain::FinalBridgeMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip(kOpenClip);
  openCamera = kOpenCamera;
  if (node != nullptr) node->SetFlags(kNodeFlag, true, false);
}

FinalBridgeMain::~FinalBridgeMain() = default;

void FinalBridgeMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  BasicDoorMain::HandleMessage(sender, number, argument);
  // Runs after the base, so the door ends up closed whatever state the base chose for the same
  // message.
  if (number == kMessageUse) SetState(kStateClosed);
}
