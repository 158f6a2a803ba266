/*
 * Ends a cutscene's view: a skip cuts straight to the player's camera, otherwise the closing shot
 * is cut to first.
 */
#include "levels/frenchquarter/courtyard/CourtyardCutsceneView.h"

#include "objects/CameraManager.h"
#include "objects/GameCam.h"
#include "player/TaddoCam.h"

void ReturnViewAfterCutscene(bool skipped, const char* closingShot) {
  if (skipped) {
    RestorePlayerCamera(0.0f);
    return;
  }
  GameCam* shot = SwitchToCamera(closingShot, 0.0f, false, 0.0f);
  CameraManager* cameras = GetCameraManager();
  // When either camera is missing the snap is left out and the blend still runs.
  if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
      heroCamera != nullptr && shot != nullptr) {
    heroCamera->SnapToNode(shot);
  }
  RestorePlayerCamera(1.0f);
}
