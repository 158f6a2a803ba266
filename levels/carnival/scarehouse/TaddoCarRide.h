#pragma once

// The hero's state while he rides the scare-house car: seated on the car, seen through
// the ride camera, firing the needle hat with its heat and overheat lock, taking the
// monsters' bumps, and at the end of a ride leaving for the land of rides or asking
// whether to try again. The car pushes it on the hero; its Kill gives him back his
// normal play at the area's entry point.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class ShootingCam;
class Taddo;
struct HitInfo;

class TaddoCarRide : public CritterMain {
 public:
  enum State : int32_t { kStateBegin = 0, kStateRiding = 1, kStateTryAgain = 2, kStateDied = 3 };
  static constexpr int32_t kBeginTimer = 0;
  static constexpr int32_t kGeneratorTimer = 1;
  static constexpr float kBeginSeconds = 2.0f;
  static constexpr float kGeneratorSeconds = 5.0f;
  // The pad's X button fires.
  static constexpr int32_t kFireButton = 14;
  static constexpr const char* kCameraBone = "locator_camera";

  explicit TaddoCarRide(TorvaSceneNode* node);
  ~TaddoCarRide() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // One frame of the gun: cooling, the end of a lock, and a shot when the fire button
  // is held and the fire interval has passed. Split from Update for the heat tables.
  void UpdateGun(float now, float frameTime, bool fireHeld);
  // Whether the pad's X button or the attack key is held.
  static bool IsFireHeld();

  // The ride camera ("RideCarCamera"); null before the first ride set-up or once the
  // area has taken it down.
  ShootingCam* GetRideCamera() const;

  NodeLink car;
  NodeLink rideCamera;
  int32_t cameraBone = -1;
  bool firingEnabled = false;
  bool overheated = false;
  bool leaveOnSuccess = true;
  bool died = false;
  bool savedWhammyReady = false;
  float lastShotTime = 0.0f;
  float heat = 0.0f;
  AssetHandle<AnimationClip> idleClip;

 private:
  Taddo* GetHero() const;
  void SetUpRide();
  void TakeHit(const HitInfo& hit);
  // Names the arrival in the land of rides and asks for it.
  void Leave(bool trolley);
  // The camera's place at the car's camera bone, world space.
  bool CameraPose(Vector3& position, Quaternion& rotation) const;
  void FireBullet();
};
