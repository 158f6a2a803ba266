#pragma once

// The robot's brain, the target of the game's last zone. A death vortex rises from
// below it and kills the hero once it climbs above him; each contraption's strike
// (20, 21, 22) speeds the vortex up, and the third opens the final bridge and lets the
// hero past the cage. A whammy started at the brain's height beats it and the closing
// cutscene begins; when the credits that follow are over (24) the brain records and
// saves the game and returns to the shop.

#include <cstdint>
#include <deque>
#include <string>

#include "objects/CritterMain.h"
#include "player/NodeLink.h"

class FireFlyNode;

class MainBrainMain : public CritterMain {
 public:
  enum State : int32_t { kStateRunning = 0, kStateBeaten = 1 };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageWhammyPause = 9;
  static constexpr int32_t kMessageCymbalStrike = 20;
  static constexpr int32_t kMessageHammerStrike = 21;
  static constexpr int32_t kMessageSlicerStrike = 22;
  static constexpr int32_t kMessageForceEnd = 23;
  static constexpr int32_t kMessageCreditsOver = 24;
  static constexpr int32_t kTimerStrikeOver = 0;
  static constexpr int32_t kTimerEnding = 1;
  static constexpr int32_t kStrikes = 3;
  // The hero's state after the vortex has taken his health.
  static constexpr int32_t kHeroVortexState = 14;
  static constexpr float kStrikeSeconds = 3.0f;
  static constexpr float kEndingDelay = 0.0333f;
  // A whammy counts from this far below the brain, or from any height above it.
  static constexpr float kReachBelow = -2.0f;
  static constexpr float kVortexStartY = -40.0f;
  static constexpr float kVortexMinDistance = 10.0f;
  static constexpr float kVortexMaxDistance = 30.0f;
  static constexpr const char* kVortexEffect = "deathvortexik";
  static constexpr const char* kVortexSound = "kik_vortex";
  static constexpr const char* kHumSound = "kik_brainhum";
  static constexpr const char* kDamageClip = "mainbrain_damage";
  static constexpr const char* kDamageLine = "kik_braindamage%02d";
  static constexpr const char* kCamera = "camera_mainbrain";
  static constexpr const char* kBridgeName = "finalBridge";
  static constexpr const char* kCageName = "brainCage";
  static constexpr const char* kCutscene = "VexmoJustDessertsCutscene";

  explicit MainBrainMain(TorvaSceneNode* node);
  ~MainBrainMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The vortex while it is under the brain; else null.
  FireFlyNode* GetVortex() const;

  int32_t hitsLeft = kStrikes;
  int32_t stage = 0;
  std::deque<std::string> damageLines;
  bool reached = false;

 private:
  void OnHit(MessageArgument argument);
  void Reset();
  void Strike();
  void CreditsOver();
  void RestartDamageClip();
  void PlayDamageLine();
  void RaiseVortex(float dt);
  NodeLink vortex_;
};

// The robot's head in the closing cutscene: a stand-in, hidden with all it carries.
class VexmobotHead_KJDMain : public TorvaScript {
 public:
  explicit VexmobotHead_KJDMain(TorvaSceneNode* node);
  ~VexmobotHead_KJDMain() override;
};
