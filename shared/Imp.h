#pragma once

// The imp: a small hopping creature of random size, half of them in a second skin. It
// idles and growls, hops about its patrol circle, chases the hero within its leash and,
// close up, blocks first or attacks with a claw slash or a head-butt; after a block it
// always attacks. Level imps derive from it.

#include <cstdint>

#include "objects/MonsterMain.h"

class ImpMain : public MonsterMain {
 public:
  enum State : int32_t {
    kStateDormant = 0,
    kStateIdle = 1,
    kStateGrowl = 2,
    kStateAttack = 3,
    kStateHop = 4,
    kStateChase = 5,
    kStateDamage = 6,
    kStateBlockStart = 7,
    kStateBlockHold = 8,
    kStateBlockEnd = 9,
    kStateDying = 13,
    kStateVictory = 14,
  };
  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kTimerWander = 0;
  static constexpr int32_t kTimerBlock = 1;

  // Sized, placed at home, idling and updating from the start.
  explicit ImpMain(TorvaSceneNode* node);
  ~ImpMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void SetState(int32_t newState) override;
  // The monster's death effect, then its own cry.
  void Explode() override;

  ClipList idleClips;
  ClipList growlClips;
  ClipList injuredIdleClips;
  ClipList hopClips;
  ClipList headbuttClips;
  ClipList slashClips;
  ClipList blockStartClips;
  ClipList blockHoldClips;
  ClipList blockEndClips;
  int32_t headBone = -1;
  // The current attack: a slash, or a head-butt.
  bool slash = false;

 private:
  void Sense(Critter& critter, Critter& hero);
  void AttackHitTest(Critter& critter, Critter& hero);
  // The bone's point in the world: its translation turned by the node, plus the node's place.
  bool BonePoint(Critter& critter, int32_t bone, Vector3& point) const;
};
