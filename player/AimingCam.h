#pragma once

// The camera of a level's aiming (a cannon, a crossbow): it orbits a pivot at a
// distance under the player's stick or movement keys, within yaw and pitch limits, and
// keeps a crosshair at the screen centre while it lives. The level sets the frames,
// limits and speeds, reads viewDirection to fire and destroys the camera after.

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/GameCam.h"

class AimingCam : public GameCam {
 public:
  // Adds the crosshair to the scene and takes the hero's control.
  AimingCam();
  ~AimingCam() override;

  // The angles from the input (unless locked), then the pose around the pivot.
  void LateUpdate() override;
  // The crosshair goes first, then the camera.
  void Destroy() override;

  // The stick's (or keys') x and y for one frame of turning: yaw -= dt * yawSpeed * x
  // (reversed with reverseYaw), pitch -= dt * pitchSpeed * y (reversed with
  // reverseVertical), each held within its limits; viewDirection follows.
  void Turn(float x, float y, float dt, bool reverseVertical);
  // orientation = yawFrame * Ry(yaw) * baseRotation * Rx(pitch).
  Quaternion GetOrientation() const;

  Quaternion baseRotation;
  Quaternion yawFrame;
  Vector3 pivot;
  float distance = 1.0f;
  float yawMin = 0.0f;
  float yawMax = 0.0f;
  float pitchMax = 0.0f;
  float pitchMin = 0.0f;
  float yawSpeed = 1.0f;
  float pitchSpeed = 1.0f;
  Vector3 viewDirection{0.0f, 0.0f, 1.0f};
  float pitch = 0.0f;
  float yaw = 0.0f;
  // The crosshair node while it lives under the scene root; compared, never followed,
  // once the scene may have taken it down.
  TorvaSceneNode* crosshair = nullptr;
  bool inputLocked = false;
  bool reverseYaw = false;
};
