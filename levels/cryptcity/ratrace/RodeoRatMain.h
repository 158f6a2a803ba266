#pragma once

// The rat the hero rides in the rodeo. It runs on a circle about the boss: the stick's
// forward and back set its speed along the circle, its sideways push moves it in and
// out, and the jump button makes it hop. It owns the ride's physics, its reactions to
// rocks, walls, shockwaves and the kill surface under a collapsed floor, the end of the
// ride and the hand-over to the try-again prompt; it orders the rider's clips by message,
// carries him on its back and aims the hero camera.

#include <array>
#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class Taddo;

class RodeoRatMain : public CritterMain {
 public:
  enum State : int32_t {
    kParked = 0,
    kRock = 1,
    kWall = 2,
    kShockwave = 3,
    kHoleFall = 4,
    kRiderDied = 5,
    kJumpAir = 6,
    kJumpLand = 7,
    kJumpTakeOff = 8,
    kRun = 9,
    kSlowDown = 10,
    kWeakTakeOff = 11,
    kWeakAir = 12,
    kWeakLand = 13,
    kStagger = 14,
    kWaitBoss = 15,
    kFrozen = 16,
  };
  static constexpr int32_t kDeathTimer = 0;
  static constexpr float kDeathDelay = 2.0f;
  static constexpr float kBossHitDelay = 0.5f;
  static constexpr uint32_t kKillSurface = 0x400;
  static constexpr int32_t kJumpButton = 12;
  static constexpr float kStaggerSpeed = 0.3f;
  static constexpr float kRiderShadow = 0.34f;

  explicit RodeoRatMain(TorvaSceneNode* node);
  ~RodeoRatMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // Aims the hero camera at the rat from behind, across the circle about the boss.
  void AimCamera(bool reset);

  // The speed along the circle for a throttle, within the tuning's bounds.
  static float SpeedFor(float throttle);
  // The upward speed of a take-off.
  static float TakeOffSpeed(float throttle, bool weak);

  // Where the rat stood when its zone was loaded; shared by every rat.
  struct StartPose {
    Vector3 position;
    Quaternion rotation;
  };
  static StartPose& GetStartPose();

  Taddo* GetRider() const;

  std::array<AssetHandle<AnimationClip>, 17> clips{};
  // The running or staggering loop; empty when none plays.
  NodeLink loopSound;
  int32_t riderBone = -1;
  NodeLink rider;
  float steer = 0.0f;
  float throttle = 0.0f;
  float staggerTimer = 0.0f;
  float speedFactor = 1.0f;
  float staggerTime = 3.0f;
  int32_t cameraReaims = 0;
  bool firstMount = true;
  // The last view direction the camera was given: held while the rat stands at the boss.
  Vector3 aimDirection{1.0f, 0.0f, 0.0f};

 private:
  void Steer(bool wasOnFloor, float dt);
  void PlaceRider();
  void StopLoop();
  void StartLoop(const char* name);
  void TellRider(int32_t number);
  void PlayOnce(int32_t clipState, bool loop);
  void Mount();
  void TryAgain();
  void GiveUp();
  void AfterDeath();
  // The rider on his back: cowboy model, shadow, the riding state on top.
  void DressRider(Taddo& hero);
};
