/*
 * Makes a door behave as a chair that drops once. The drop message goes to the base door, then the
 * camera switches and the hero is hidden under a plain script. The end of the drop clip gives him
 * and the camera back, or the message handler does so itself if the door is already open.
 * Collision follows the door state on each SetState.
 */
#include "levels/carnival/midway/FiveLeggedChairMain.h"

#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"
#include "world/CollidableNode.h"

TORVA_REGISTER_SCRIPT(FiveLeggedChairMain);

FiveLeggedChairMain::FiveLeggedChairMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("fiveleggedchair_drop");
  if (auto* model = dynamic_cast<CollidableNode*>(node)) model->SetCollisionEnabled(false);
}
FiveLeggedChairMain::~FiveLeggedChairMain() = default;

void FiveLeggedChairMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // A drop repeated during or after the fall goes to the base alone, so the hero never gets a
  // second script to pop.
  if (number != kMessageDrop || state == kStateOpen || state == kStateOpening) {
    BasicDoorMain::HandleMessage(sender, number, argument);
    return;
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
  SwitchToCamera("camera_chairDrop", 0.0f, false, 0.0f);
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    // No class has this name: a plain script that takes no input.
    hero->AttachScriptByName("noscript");
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    holdingHero_ = true;
  }
  // A chair without its clip has already dropped and reports no end.
  if (state == kStateOpen) GiveHeroBack();
}

void FiveLeggedChairMain::SetState(int32_t newState) {
  BasicDoorMain::SetState(newState);
  if (auto* model = dynamic_cast<CollidableNode*>(GetNode())) {
    model->SetCollisionEnabled(state == kStateOpen || state == kStateOpening);
  }
}

void FiveLeggedChairMain::OnAnimationFinished() {
  // Tested before the base handler runs, since that may move the state on from opening.
  if (state == kStateOpening) GiveHeroBack();
  BasicDoorMain::OnAnimationFinished();
}

void FiveLeggedChairMain::GiveHeroBack() {
  RestorePlayerCamera(0.0f);
  // The flag pairs one PopScript with one attached script; without it, a script that is not ours
  // could be popped.
  if (!holdingHero_) return;
  holdingHero_ = false;
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    hero->PopScript();
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  }
}
