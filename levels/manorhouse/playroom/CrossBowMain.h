#pragma once

// The playroom's giant crossbows. Using one (through its use pad) puts the hero on it
// under the crossbow's own camera while he mounts, then hands over to an aiming camera
// along the barrel in which he can only tilt the shot; fire launches him, and he flies,
// tumbles and lands as every launched hero does.

#include <cstdint>
#include <string>

#include "player/NodeLink.h"
#include "player/TaddoFlying.h"
#include "objects/CritterMain.h"

class AimingCam;

class CrossBowMain : public CritterMain {
 public:
  static constexpr int32_t kMessageLink = 7;
  // To the hero's crossbow state: the crossbow's node.
  static constexpr int32_t kMessageCrossbow = 20;

  explicit CrossBowMain(TorvaSceneNode* node);
  ~CrossBowMain() override;

  // Hands free (or a worn thing that allows switches) and a linked pad.
  bool IsActivatable() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The crossbow's camera: "camera_crossbow" and the letter.
  std::string CameraName() const;

  char letter = 0;
  std::string activatorName;
};

class TaddoCrossBow : public TaddoFlying {
 public:
  enum : int32_t { kStateMount = 4, kStateAim = 5 };
  static constexpr const char* kCameraName = "aimingcam";
  static constexpr int32_t kMessageLockAim = 22;

  explicit TaddoCrossBow(TorvaSceneNode* node);
  ~TaddoCrossBow() override;

  void SetState(int32_t newState) override;
  void OnAnimationFinished() override;
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The aiming camera goes with the state, however it ends.
  void Kill() override;

  void StartAiming();
  // The aiming camera while the camera manager still holds it.
  AimingCam* LiveAimCamera() const;
  // Pad button 14, or the attack or jump key, pressed this frame.
  static bool FirePressed();

  NodeLink crossbow;
  AimingCam* aimCamera = nullptr;

 private:
  void Fire();
  void DropAimCamera();
};
