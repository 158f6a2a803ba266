/*
 * Two independent helpers end a cutscene, one for the hero and one for the camera. The hero is
 * placed in layers, with later settings replacing earlier ones, and is then brought to rest.
 */
#include "levels/common/HandBackHero.h"

#include "objects/CameraManager.h"
#include "objects/CutsceneDriver.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"

void HandBackHero(Taddo* hero, const HeroHandBack& how) {
  if (hero == nullptr) return;
  CutsceneAnimationScript::RemoveFrom(hero);
  hero->SetFlags(TorvaSceneNode::kFlagHidden, how.hidden, false);
  if (how.locator != nullptr) {
    LocatorManager* locators = GetLocatorManager();
    if (const Locator* spot = locators != nullptr ? locators->FindLocator(how.locator) : nullptr) {
      hero->SetWorldPosition(spot->location);
      hero->SetRotationFromDirection(spot->k);
    }
  }
  // Applied after the locator, so an explicit value wins. With a locator and only a position
  // given, he stands at that position but keeps the locator's facing.
  if (how.position) hero->SetWorldPosition(*how.position);
  if (how.rotation) hero->SetRotation(*how.rotation);
  // The clips moved him: none of that motion carries on into play.
  hero->velocity = Vector3();
  if (how.control) {
    hero->idleReady = true;
    hero->EnableControl();
    hero->frozen = false;
    hero->SetAnimationSpeed(1.0f);
  }
  hero->SetWhammyReady(how.whammyReady);
}

void GiveViewBack(bool skipped, const char* finalCamera) {
  if (skipped) {
    RestorePlayerCamera(0.0f);
    return;
  }
  // Switched before the current camera is looked up, so the shot found below is the final camera
  // and not the one before it.
  if (finalCamera != nullptr) SwitchToCamera(finalCamera, 0.0f, false, 0.0f);
  CameraManager* cameras = GetCameraManager();
  GameCam* shot = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
  if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
      heroCamera != nullptr && shot != nullptr) {
    // Snapped before the restore, so the one-second blend does not sweep in from wherever the hero
    // camera was left. If either camera is missing, the blend still runs without the snap.
    heroCamera->SnapToNode(shot);
  }
  RestorePlayerCamera(1.0f);
}
