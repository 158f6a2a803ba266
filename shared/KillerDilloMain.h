#pragma once

// The killer dillo: an armadillo that idles, fidgets and wanders slowly, creeps up on
// the hero and bites him when he stands close in front of it. When he stands a little
// way straight ahead it curls up and rolls at him; a rolling dillo that reaches him or
// runs into a wall explodes, hurting him when he is near, shaking the camera and
// killing itself. Hits, reactions, death, victory and reset follow the shared creature
// pattern; it neither loads nor saves level-data variables.

#include <cstdint>
#include <string>

#include "objects/MonsterMain.h"

class SoundNode;

class KillerDilloMain : public MonsterMain {
 public:
  enum State : int32_t {
    kIdle = 1,
    kFidget = 2,
    kWander = 3,
    kApproach = 4,
    kRollStart = 5,
    kRolling = 6,
    kBiteWindUpStraight = 8,
    kBiteWindUpLeft = 9,
    kBiteWindUpRight = 10,
    kBiteStraight = 11,
    kBiteLeft = 12,
    kBiteRight = 13,
    kDamage = 14,
    kVictory = 15,
    kDying = 16,
  };
  static constexpr int32_t kTimerBored = 0;
  static constexpr int32_t kMessageRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kMessageExplode = 21;
  // A roll whose target is lost ends this much later.
  static constexpr float kRollEndAfterLost = 1.0f;

  explicit KillerDilloMain(TorvaSceneNode* node);
  ~KillerDilloMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Rolling, the hero or a steep wall sets it off; otherwise the monster's contact.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnTouchHero(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void Kill() override;
  void SetState(int32_t newState) override;
  // Level data does not tune it: nothing is read, nothing written.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  ClipList idleClips;
  ClipList fidgetClips;
  ClipList injuredIdleClips;
  ClipList rollStartClips;
  ClipList rollClips;
  ClipList biteWindUpClips;
  ClipList biteStraightClips;
  ClipList biteLeftClips;
  ClipList biteRightClips;
  ClipList walkClips;
  // The looping cue of the wander or the roll; null when none plays.
  SoundNode* loopSound = nullptr;
  // Set by the first explosion: contacts in the same move must not set off a second.
  bool exploded = false;

 private:
  void TestBiteHit();
  void Sense();
  void BlowUp();
  void PlayNext(ClipList& clips, bool loop);
  void StartLoopSound(const char* cue);
  void StopLoopSound();
};
