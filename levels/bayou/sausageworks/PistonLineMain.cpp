/*
 * Runs one start of the piston line as a chain of two timers. Activate marks the works busy, takes
 * the hero's control and switches the camera; the first timer, 0.75 s later, sets the pistons
 * running and posts the second, which 1 s after that undoes those three steps. The zone-loaded
 * message puts the line back to stopped, the one state from which Activate goes on.
 */
#include "levels/bayou/sausageworks/PistonLineMain.h"

#include "levels/bayou/sausageworks/SausageWorksIdle.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"

TORVA_REGISTER_SCRIPT(PistonLineMain);

namespace {
Taddo* PistonHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }
}  // namespace

PistonLineMain::PistonLineMain(TorvaSceneNode* node) : CritterMain(node), runClip(FindHeroClip("pistonline_idle")) {}

PistonLineMain::~PistonLineMain() = default;

void PistonLineMain::SetState(int32_t newState) {
  // The state is stored before the node is looked at, so Activate's test works even where the node
  // is no GatorNode.
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (newState == kStateRunning) {
    model->SetAnimation(runClip, true, false);
  } else if (newState == kStateStopped) {
    model->SetAnimation(stoppedClip, false, false);
  }
}

void PistonLineMain::Activate() {
  if (state != kStateStopped) return;
  SetSausageWorksIdle(false);
  if (Taddo* hero = PistonHero()) hero->controlEnabled = false;
  SwitchToCamera("camera_pistonline", 0.0f, false, 0.0f);
  PostTimedMessage(kStartTimer, kStartDelay, false);
}

void PistonLineMain::OnTimer(int32_t id) {
  if (id == kStartTimer) {
    SetState(kStateRunning);
    PostTimedMessage(kReleaseTimer, kReleaseDelay, false);
  } else if (id == kReleaseTimer) {
    SetSausageWorksIdle(true);
    RestorePlayerCamera(0.0f);
    if (Taddo* hero = PistonHero()) hero->EnableControl();
  }
}

void PistonLineMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageZoneLoaded) {
    SetState(kStateStopped);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}
