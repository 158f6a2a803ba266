#pragma once

// The robot's head, the battle's last stage. Once the hero has left the robot it
// waits (3); when he takes off in the tent plane it loads its missiles once (2) and
// attacks (4): its clip fires clown missiles from three silos in turn and opens its
// mouth, and bullets that strike it while the mouth is open cost it health. Each hit
// plays a damage reaction (5); the last destroys it (6), and once defeated (7) the
// way inside the robot opens.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;

class VexmoBotHeadMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateInactive = 0,
    kStateIdle = 1,
    kStateLoading = 2,
    kStateWaiting = 3,
    kStateAttacking = 4,
    kStateDamaged = 5,
    kStateDestroyed = 6,
    kStateDefeated = 7,
  };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageZoneLoaded = 6;
  // From the tent plane when the hero takes it; the plane hears it back as "board".
  static constexpr int32_t kMessagePlane = 18;
  static constexpr int32_t kMessageBoard = 18;
  static constexpr int32_t kMessageHeroLeftRobot = 20;
  // Vector3* to write the target point into.
  static constexpr int32_t kMessageTargetPoint = 21;
  static constexpr int32_t kMessagePreludeOver = 22;
  // To the control room: the villains react.
  static constexpr int32_t kMessageReaction = 20;
  static constexpr int32_t kSiloCount = 3;
  static constexpr float kBlendSeconds = 0.25f;

  static constexpr const char* kControlRoom = "controlroom";
  static constexpr const char* kTentPlane = "tentplane";
  static constexpr const char* kMidriff = "vexmobotmidriff";
  static constexpr const char* kInsideRegion = "areaLoad_insideVexmobot";
  static constexpr const char* kMissileName = "clownmissile";
  static constexpr const char* kMissileModel = "clownmissile_base";
  static constexpr const char* kSiloBoneFormat = "clownsilo0%c";
  static constexpr const char* kTargetBoneName = "target";
  static constexpr const char* kFireSoundFormat = "kbm_fire%02d";
  static constexpr const char* kDamageSound = "kbc_vexmobotdamage";
  static constexpr const char* kHatchSound = "kfa_foreheadhatch";
  static constexpr const char* kLoadClip = "VexmoBotHead_missleLoad";
  static constexpr const char* kPreludeClip = "vexmobothead_legsattack001";
  static constexpr const char* kLoadCamera = "camera_MissleLoad";
  static constexpr const char* kDieCamera = "camera_vexmoBotHeadDie";
  static constexpr const char* kHatchCamera = "camera_exithatch";

  explicit VexmoBotHeadMain(TorvaSceneNode* node);
  ~VexmoBotHeadMain() override;

  void Update() override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Where the target bone stands in the world; the node's position without one.
  Vector3 GetTargetPoint() const;

  std::vector<int32_t> siloBones;
  uint32_t nextSilo = 0;
  bool mouthOpen = false;
  int32_t targetBone = -1;
  bool missilesLoaded = false;
  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> attackClip;
  AssetHandle<AnimationClip> damageClip;
  AssetHandle<AnimationClip> dieClip;

 private:
  void OnZoneLoaded();
  void OnHit(MessageArgument argument);
  void LaunchMissile();
  // Message 18 to the tent plane when the hero rides nothing.
  void BoardPlane();
};
