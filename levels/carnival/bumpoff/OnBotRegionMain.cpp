/*
 * Reports the hero's crossings of the region to the midriff by name, one message on entering and
 * another on leaving. Both handlers compare the node with the current hero first, so other objects
 * passing through send nothing.
 */
#include "levels/carnival/bumpoff/OnBotRegionMain.h"

#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(OnBotRegionMain);

OnBotRegionMain::OnBotRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void OnBotRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  insidevexmobot::SendToNamed(kMidriffName, this, kMessageHeroOn, 0);
}

void OnBotRegionMain::OnExit(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  insidevexmobot::SendToNamed(kMidriffName, this, kMessageHeroOff, 0);
}
