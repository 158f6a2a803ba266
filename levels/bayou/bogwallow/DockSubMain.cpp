/*
 * Opens a door when the shrimp sub strikes its flagged triangles. Three callbacks carry the ram:
 * the collision posts the camera timer and activates the door, the timer takes the hero's control
 * and cuts to the door's camera, and the end of the clip gives both back. With an empty Camera the
 * last two do nothing and the door simply opens.
 */
#include "levels/bayou/bogwallow/DockSubMain.h"

#include "levels/bayou/bogwallow/CrawdaddyMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(DockSubMain);

namespace {

// Once for the whole run of the program, not saved.
bool dockSubLineSaid = false;

Taddo* DockSubHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

}  // namespace

DockSubMain::DockSubMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  RegisterStringVariable("Camera", &Camera, "");
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  // The clip is found by the node's name: a door called dock1 opens with dock1_up.
  if (clips != nullptr && node != nullptr) openClip = clips->Get(node->GetName() + "_up");
}

void DockSubMain::ResetFirstRamLine() { dockSubLineSaid = false; }

void DockSubMain::OnTimer(int32_t /*id*/) {
  if (Camera.empty()) return;
  if (Taddo* hero = DockSubHero()) hero->controlEnabled = false;
  SwitchToCamera(Camera, 0.0f, false, 0.0f);
}

void DockSubMain::OnAnimationFinished() {
  // Not the door's own handling: the door stays opening, and is saved so.
  if (Camera.empty()) return;
  RestorePlayerCamera(0.0f);
  if (Taddo* hero = DockSubHero()) hero->EnableControl();
}

void DockSubMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  // The flags must equal kRamFlag exactly, so a triangle that carries further bits does not count
  // as a ram.
  if (state != kStateClosed || hit == nullptr || hit->flags != kRamFlag) return;
  if (mover == nullptr || mover->GetName() != CrawdaddyMain::kSubName) return;
  if (!dockSubLineSaid) {
    dockSubLineSaid = true;
    if (Taddo* hero = DockSubHero()) hero->QueueVoiceLine(kFirstRamLine, "");
  }
  PostTimedMessage(kCameraTimer, kCameraDelay, false);
  Activate();
}
