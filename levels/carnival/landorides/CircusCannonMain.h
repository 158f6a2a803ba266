#pragma once

// The circus cannon's script. Using the cannon hides the hero inside it and shows the
// aiming view "CANNONCAM" along the barrel's fixed direction; the fire input (a pad's
// attack button pressed anew, or the attack key held) shoots him out along that
// direction in the flight state "taddocircuscannon". A hero who dies inside is put out
// in front of it. The state (0 idle, 1 aiming) is saved; an idle cannon holds the first
// pose of its aiming clip.

#include <cstdint>
#include <string>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"

class AimingCam;
class CircusCannon;
class Taddo;

class CircusCannonMain : public CritterMain {
 public:
  enum State : int32_t { kIdle = 0, kAiming = 1 };
  // The aiming camera's name in the camera manager.
  static constexpr const char* kCameraName = "CANNONCAM";
  static constexpr int32_t kTimerFire = 0;
  static constexpr int32_t kTimerEject = 1;
  // The pad's attack button.
  static constexpr int32_t kFireButton = 14;
  static constexpr float kHudFadeSeconds = 0.25f;
  // The shot leaves this far along the aim from the barrel, at this speed.
  static constexpr float kShotLead = 2.0f;
  static constexpr float kShotSpeed = 9.0f;
  // A hero dying inside is set down this far in front of the cannon.
  static constexpr float kDeathDistance = 3.0f;
  // The ejected hero's speed in hero radii per second, his rise in shares of his gravity
  // and the height he leaves at in shares of the cannon's height.
  static constexpr float kEjectRadii = 10.0f;
  static constexpr float kEjectRise = 0.25f;
  static constexpr float kEjectHeight = 0.8f;
  static constexpr float kHitSeconds = 1.0f;

  explicit CircusCannonMain(TorvaSceneNode* node);
  ~CircusCannonMain() override;

  // The fixed aim.
  static Vector3 AimDirection() { return Vector3(0.92f, 0.36f, 0.16f); }

  bool IsActivatable() override { return true; }
  // A use disarms the fire input for the next aiming frame, then starts aiming.
  void Activate() override;
  // The aiming update.
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // "state" (0 by default): an idle cannon holds its aiming clip's pose.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  void StartAiming();
  void Fire();
  void Eject();

  // The aiming camera while it is registered; compared with the camera manager's before
  // any use, since the manager owns and may delete it.
  AimingCam* aimCamera = nullptr;
  // Set at the end of every aiming update: the fire input counts only when it was set.
  bool fireArmed = false;

 private:
  static Taddo* FindHero();
  // The aiming camera the manager still holds, or null.
  AimingCam* LiveAimCamera() const;
  // The cannon's rotation applied to +z.
  Vector3 Facing() const;
  static bool FireInputGiven();
  void DropAimCamera();
};
