#pragma once

// The sarcophagus hustle's cannon on its cart and the hero's flight out of it. Riding the
// spring into the cannon's mouth loads it: the spring is used up, the barrel swings into its
// aiming pose and the player aims through an aiming camera; a press, or 5 s, fires the hero
// along the aim. Once loaded the cannon stays ready: touching it again aims it again. The
// hero without the spring is thrown off; anything else that touches it is sent home.
//
// States: 0 empty, 1 loading, 2 loaded, 3 aiming.

#include <cstdint>
#include <string>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "levels/common/ShrunkCannonFlight.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class AimingCam;

class Cannon : public Critter {
 public:
  static constexpr const char* kBarrelBone = "cannonRotate";

  // The critter's update, then the barrel laid along the aim while the cannon aims.
  void Update(int pass) override;

  // The barrel bone's frame, once: where it sits, its +y axis in the world, the inverse of
  // the node's rotation.
  void ComputeAimFrame();
  // The barrel's rows for an aim direction: across, along and up, each unit length. An aim
  // with no horizontal part has no across: false, and the pose is left as it is.
  static bool BarrelRows(const Vector3& d, Vector3& r, Vector3& u);
  // Writes the barrel bone's pose for the aim; false when it cannot.
  bool PoseBarrel(const Vector3& d);

  int32_t barrelBone = -1;
  Vector3 barrelAxis{0.0f, 1.0f, 0.0f};
  Vector3 barrelBase;
  Quaternion inverseRotation;
  bool aimFrameComputed = false;
};

class CannonMain : public CritterMain {
 public:
  enum State : int32_t { kEmpty = 0, kLoading = 1, kLoaded = 2, kAiming = 3 };
  static constexpr int32_t kFireTimer = 0;
  static constexpr int32_t kThrowTimer = 1;
  static constexpr float kFireSeconds = 5.0f;
  static constexpr float kThrowDelay = 0.001f;
  static constexpr float kThrowSpeedScale = 10.0f;
  static constexpr float kThrowHeightShare = 0.8f;
  static constexpr float kThrowRiseShare = 0.25f;
  static constexpr float kSafeSeconds = 1.0f;
  static constexpr float kMuzzleReach = 2.0f;
  static constexpr float kShotSpeed = 6.0f;
  static constexpr float kHudFade = 0.25f;
  static constexpr int32_t kMessageAskLoaded = 20;
  static constexpr const char* kCameraName = "CANNONCAM";
  static constexpr int kFireButton = 14;

  explicit CannonMain(TorvaSceneNode* node);
  ~CannonMain() override;

  bool IsActivatable() override { return false; }
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void OnAnimationFinished() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // What a contact by the node on a triangle of these flags does.
  enum class Contact { kIgnore, kSendHome, kThrowOff, kLoad, kAim };
  static Contact ClassifyContact(uint32_t triangleFlags, bool byHero, int32_t state, bool heroOnSpring);

  void StartAiming();
  void Fire();
  void ThrowOff();
  Cannon* GetCannon() const;
  AimingCam* GetAimCamera() const;

  NodeLink aimCamera;
  NodeLink tensionSound;
  float pan = 0.0f;
  float pitch = 0.0f;
};

class CannonCartMain : public CritterMain {
 public:
  // Puts the cannon on the cart's "locator_cannon" bone.
  explicit CannonCartMain(TorvaSceneNode* node);
};

class TaddoCannon : public ShrunkCannonFlight {
 public:
  // The flight out, with the velocity he has.
  explicit TaddoCannon(TorvaSceneNode* node);
};
