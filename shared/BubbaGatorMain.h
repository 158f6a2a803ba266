#pragma once

// The bubba gator: a big ground creature that idles, belches and scratches,
// wanders its patrol circle, taunts the hero from a distance and chases him
// within its leash. Close up it swipes its tail, slides in on its belly, or
// blocks and then bites; after three tail or belly attacks it stops to catch
// its breath. Hits, reactions, death, victory and reset follow the shared
// creature pattern.

#include <cstdint>

#include "objects/MonsterMain.h"

class BubbaGatorMain : public MonsterMain {
 public:
  enum State : int32_t {
    kIdle = 0,
    kBelch = 1,
    kScratch = 2,
    kWander = 3,
    kTaunt = 4,
    kTailWindUp = 5,
    kTailAttack = 6,
    kBellyWindUp = 7,
    kBellyAttack = 8,
    kBite = 9,
    kBreathingHard = 10,
    kDamage = 11,
    kChase = 12,
    kBlockStart = 13,
    kBlockHold = 14,
    kDying = 16,
    kVictory = 17,
  };
  static constexpr int32_t kTimerBored = 0;
  static constexpr int32_t kTimerBite = 1;
  static constexpr int32_t kTimerRested = 2;
  static constexpr int32_t kMessageRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kMessageLevelLoaded = 6;
  // The achievement event of a gator killed without a whammy.
  static constexpr int32_t kEventKilledWithoutWhammy = 36;
  // Tail and belly attacks in a row before the gator is out of breath.
  static constexpr int32_t kAttacksBeforeExhausted = 3;

  explicit BubbaGatorMain(TorvaSceneNode* node);
  ~BubbaGatorMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // In the belly attack every event switches the slide: on while its new value
  // exceeds its old one.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  ClipList idleClips;
  ClipList belchClips;
  ClipList scratchClips;
  ClipList injuredIdleClips;
  ClipList walkClips;
  ClipList tailWindUpClips;
  ClipList tailAttackClips;
  ClipList bellyWindUpClips;
  ClipList bellyAttackClips;
  ClipList tauntClips;
  ClipList breathingHardClips;
  ClipList blockStartClips;
  ClipList blockHoldClips;
  ClipList biteClips;
  float attackReach = 0.625f;
  int32_t tailBone = -1;
  int32_t rootBone = -1;
  int32_t jawBone = -1;
  bool sliding = false;
  int32_t exhaustion = 0;

 private:
  void Move();
  void TestAttackHit();
  void Sense();
  float ChaseRange() const;
  void PlayNext(ClipList& clips, bool loop);
  void OnAttackFinished();
  void OnDeathMessage(TorvaScript* sender);
};
