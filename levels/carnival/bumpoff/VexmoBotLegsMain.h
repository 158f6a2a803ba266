#pragma once

// The robot's legs, the battle's first stage. Released by the prelude they stomp
// about the arena (1); a toe coming down on the hero or his car hurts him. Each
// bumper target struck costs them a damage reaction (2); the third destroys them (3),
// the foot door opens (4) and they stand defeated (5) with the elevator region on.
// The elevator inside brings the hero out on top of the robot (message 23).

#include <cstdint>
#include <map>

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"

class VexmoBotLegsMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateInactive = 0,
    kStateAttacking = 1,
    kStateDamaged = 2,
    kStateDestroyed = 3,
    kStateDoorOpening = 4,
    kStateDefeated = 5,
  };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageTargetStruck = 20;
  static constexpr int32_t kMessageElevator = 21;
  static constexpr int32_t kMessagePreludeOver = 22;
  static constexpr int32_t kMessageElevatorArrived = 23;
  // To the locator: bool* for whether the hero arrived through it.
  static constexpr int32_t kMessageLocatorArrival = 25;
  // To the hero's script before a stomp flattens him on foot.
  static constexpr int32_t kMessageHeroToIdle = 26;
  // To the flattened hero: the seconds until he recovers.
  static constexpr int32_t kMessageRecoverAfter = 20;
  static constexpr int32_t kRecoverSeconds = 3;
  static constexpr int32_t kMessageReaction = 20;
  static constexpr int32_t kHitsToDestroy = 3;
  static constexpr float kBlendSeconds = 0.25f;
  static constexpr float kRobotBlendSeconds = 0.1f;
  static constexpr float kDefeatedBlendSeconds = 0.5f;
  // Surface flags of a striking toe.
  static constexpr uint32_t kToeSurfaceFlags = 1;
  // Set on the shadow and its subtree so it is never culled.
  static constexpr uint32_t kShadowFlags = 4;

  static constexpr const char* kShadow = "vexmoBotShadow";
  static constexpr const char* kHead = "vexmobothead";
  static constexpr const char* kMidriff = "vexmobotmidriff";
  static constexpr const char* kControlRoom = "controlroom";
  static constexpr const char* kExitDoor = "DoorExitBumpoff";
  static constexpr const char* kElevatorRegion = "assdoor";
  static constexpr const char* kArrivalLocator = "locator_loadFromLandORides";
  static constexpr const char* kButtSpawnBone = "taddo_butt_spawn";
  static constexpr const char* kDamageCameraFormat = "camera_vexmodamage%c";
  static constexpr const char* kDieCamera = "camera_legsDie";
  static constexpr const char* kDoorCamera = "camera_vexmoFootDoor";
  static constexpr const char* kElevatorCamera = "camera_elevator";
  static constexpr const char* kDamageSound = "kbc_vexmobotdamage";
  static constexpr const char* kDeathSound = "kbc_vexmobotlegdeath";
  static constexpr const char* kElevatorSound = "kbc_legelevator";
  static constexpr const char* kDoorClip = "vexmoBotLegs_doorOpen";
  static constexpr const char* kSong = "midriffmusic";

  explicit VexmoBotLegsMain(TorvaSceneNode* node);
  ~VexmoBotLegsMain() override;

  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  ClipList attackClips;
  ClipList damageClips;
  ClipList dieClips;
  ClipList defeatedIdleClips;
  int32_t hitCount = 0;
  Vector3 buttSpawnPosition;
  Quaternion buttSpawnRotation;
  std::map<int32_t, bool> toeDown;

 private:
  void OnZoneLoaded();
  void OnElevator();
  void OnElevatorArrived();
  void ComputeButtSpawn();
  void Stomp(int32_t bone);
  // The midriff and the head take up the legs' reaction.
  void BlendRobotTo(const char* midriffClip, const char* headClip, float seconds);
};
