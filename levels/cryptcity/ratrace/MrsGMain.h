#pragma once

// The rodeo's boss. She stands at the centre of the rat's circle and repeats a pattern:
// screams, each sending a ring across the floor, then a stomp that drops a rock over
// every rubble marker; when the rocks are gone she waits and starts again. Each rock
// that reaches the rider is a hit: the first two change her texture, show her reeling
// and collapse a floor hole; the third ends the fight.
//
// States: 0 dormant, 1 activated, 2 waiting, 3 stomp, 4 stomp after a hit, 5 hit,
// 6 scream, 7 collapsed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class FireFlyNode;

class MrsGMain : public CritterMain {
 public:
  enum State : int32_t {
    kDormant = 0,
    kActivated = 1,
    kWaiting = 2,
    kStomp = 3,
    kHoleStomp = 4,
    kHit = 5,
    kScream = 6,
    kCollapsed = 7,
  };
  static constexpr int32_t kHitTimer = 0;
  static constexpr int32_t kAttackTimer = 1;
  static constexpr int32_t kReactivate = 20;
  static constexpr int32_t kGaveUp = 21;
  static constexpr int32_t kSchedule = 22;
  static constexpr int32_t kRocksGone = 23;
  static constexpr int32_t kHeroDied = 24;
  static constexpr int32_t kCollapse = 25;
  static constexpr int32_t kFightOver = 26;
  static constexpr int32_t kFinish = 27;
  static constexpr float kRingLife = 5.0f;
  static constexpr float kRingSpeed = 6.0f;
  static constexpr float kRingWidth = 2.0f;
  static constexpr float kRingHeight = 1.5f;

  explicit MrsGMain(TorvaSceneNode* node);
  ~MrsGMain() override;

  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  void StopShockwave();
  void OpenExits();
  // The ring's radius for the time left of the shockwave.
  static float RingRadius(float timeLeft) { return (kRingLife - timeLeft) * kRingSpeed; }

  // The current stage's tuning (the third stage's for any later one).
  int32_t ScreamsForStage() const;
  float ScreamDelay() const;
  float StompDelay() const;
  float PatternDelay() const;

  std::array<AssetHandle<AnimationClip>, 4> clips{};
  float shockwaveTime = 0.0f;
  bool shockwaveArmed = false;
  int32_t screamsLeft = 0;
  int32_t floorHoleNumber = 1;
  std::vector<Vector3> rubbleMarkers;
  int32_t stage = 0;
  bool hasDamageCamera = false;
  NodeLink shockwaveEffect;
  int32_t screamsPerPattern = 0;
  bool active = true;
  // The class her last hit makes; without it registered the fight ends at once.
  std::string closingCutscene = "RatRaceDeathCutscene";

 private:
  FireFlyNode* Effect() const;
  void ScheduleNext(float delay);
  void TakeHit();
  void DropRubble();
  void CollapseNextHole();
};
