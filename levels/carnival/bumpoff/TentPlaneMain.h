#pragma once

// The tent plane the hero flies against the robot's head, and its tracer bullets. The
// plane boards through the head (message 18 back from it); from boarding to a respawn its
// gun fires 15 tracers a second while attack is held. A tracer flies straight on, and
// what it strikes ends it: a clown missile or the head's target surface takes the hit.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "shared/AirplaneMain.h"

class TentPlaneExitArea : public AirplaneExitArea {
 public:
  explicit TentPlaneExitArea(TorvaSceneNode* node) : AirplaneExitArea(node) {}
};

class TentPlaneMain : public AirplaneMain {
 public:
  static constexpr const char* kHeadName = "vexmobothead";
  static constexpr const char* kBattleSong = "fightingAceMusic";
  static constexpr const char* kAfterCrashSong = "midriffMusic";
  static constexpr const char* kInstructions = "bcboplaneinstr";
  static constexpr const char* kTracerName = "tracer";
  static constexpr const char* kSpark = "bulletspark";
  static constexpr int32_t kMessageHeroRespawning = 2;
  static constexpr int32_t kTimerCrash = 0;
  static constexpr int32_t kTimerGun = 1;
  static constexpr int32_t kTimerInstructions = 2;
  // 15 shots a second.
  static constexpr float kGunInterval = 0.0666667f;
  static constexpr float kInstructionsDelay = 2.0f;
  static constexpr int32_t kAttackButton = 14;
  static constexpr float kTracerSpeed = 50.0f;
  // In the plane's frame: where tracers leave, and a spark's offset with its side's x.
  static constexpr Vector3 kMuzzle{0.0f, 0.05f, 0.2f};
  static constexpr float kSparkSide = 0.2f;

  explicit TentPlaneMain(TorvaSceneNode* node);
  ~TentPlaneMain() override;

  // Asks the head to let the hero board, and starts the battle's song.
  void Activate() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // One gun tick: a tracer and a spark when the hero has control and holds attack.
  // True when it fired.
  bool Fire();
  // Attack held: pad button 14 of the active device, or the attack key.
  static bool AttackHeld();

  // +1 or -1: the side of the next spark, which flips at every shot.
  int32_t gunSide = 1;
  bool firstBoarding = true;
};

class TracerMain : public CritterMain {
 public:
  static constexpr float kRadius = 0.02f;
  static constexpr float kHeight = 0.04f;
  static constexpr int32_t kKind = 0x20;
  // A tracer that meets nothing ends after this long (100 units at the gun's speed),
  // so shots into open sky do not pile up.
  static constexpr float kLifetime = 2.0f;
  static constexpr const char* kTrailEffect = "needlebullet";
  static constexpr const char* kTrailName = "needleHatBullet";
  static constexpr const char* kFireSound = "css_hatfire";
  static constexpr const char* kHitEffect = "bullethit";
  static constexpr const char* kHeadHitSound = "kfa_targethit";
  static constexpr const char* kMissileType = "clownmissile";
  static constexpr const char* kHeadName = "vexmobothead";

  explicit TracerMain(TorvaSceneNode* node);
  ~TracerMain() override;

  void Update() override;
  // One step of dt seconds: the sweep, and on a strike the hit and the end.
  void Step(float dt);

  // Units per second along the node's +z; the plane sets it.
  float speed = 0.0f;
  float age = 0.0f;
};
