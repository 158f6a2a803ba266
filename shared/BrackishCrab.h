#pragma once

// The brackish crab: a rock until the hero comes near, then it stands, wanders its
// patrol circle, chases him within its leash, blocks or strikes with its pincher,
// and goes back to being a rock when he stays away. Its death throws crablets
// backwards: small crabs that fly, bounce, land and fight on.

#include <cstdint>

#include "objects/MonsterMain.h"

class SoundNode;

class BrackishCrabMain : public MonsterMain {
 public:
  enum State : int32_t {
    kStateRock = 0,
    kStateStand = 1,
    kStateSit = 2,
    kStateIdle = 3,
    kStateAmbient = 4,
    kStateWander = 5,
    kStateChase = 6,
    kStateAttack = 7,
    kStateBlockStart = 8,
    kStateBlockHold = 9,
    kStateBlockEnd = 10,
    kStateDamage = 11,
    kStateDying = 12,
    kStateVictory = 13,
  };
  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kMessageLevelLoaded = 6;

  // Inert until the level's message 6.
  explicit BrackishCrabMain(TorvaSceneNode* node);
  ~BrackishCrabMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // Tuning, read whenever needed so a change takes effect at once.
  virtual int32_t GetPctBlockFirst();
  virtual float GetWalkSpeed();
  virtual float GetTurnRate();
  virtual float GetIdleTimeMin();
  virtual float GetIdleTimeMax();
  virtual float GetPatrolTimeMin();
  virtual float GetPatrolTimeMax();
  virtual float GetPatrolRadius();
  virtual float GetChaseRange();
  virtual float GetLeashRadius();
  virtual float GetBlockTime();
  virtual float GetScale();
  // Plays at rate 1 / GetScale, so a small crab moves its legs faster.
  virtual void PlayClip(const ClipHandle& clip, bool loop, bool reverse);

  ClipList rockClips;
  ClipList standClips;
  ClipList sitClips;
  ClipList idleClips;
  ClipList ambientClips;
  ClipList walkClips;
  ClipList attackClips;
  ClipList blockStartClips;
  ClipList blockHoldClips;
  ClipList blockEndClips;
  // The looping walk cue while it walks; a child of the node.
  SoundNode* walkSound = nullptr;
  // Seconds spent idling or wandering at home with the hero away.
  float alertTime = 0.0f;

 protected:
  void StopWalkSound();
  // CRAB_NUM_CRABLETS crablets thrown backwards, fanned about the vertical, each made under
  // the name, node type and script given (a null script: the one its name or type gives),
  // with this crab's home.
  void SpawnCrablets(const char* name, const char* type, const char* script);

 private:
  void StartWalkSound();
  void Sense(Critter& critter, Critter& hero);
  void StrikeTest(Critter& critter, Critter& hero);
  void PincherTest(Critter& critter, Critter& hero);
};

// A crablet: thrown from a dying crab, it flies until a bounce leaves it almost at
// rest, then stands up and behaves as a smaller crab that is not kept after death.
class BrackishCrabJrMain : public BrackishCrabMain {
 public:
  explicit BrackishCrabJrMain(TorvaSceneNode* node);

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  int32_t GetPctBlockFirst() override;
  float GetIdleTimeMin() override;
  float GetIdleTimeMax() override;
  float GetPatrolTimeMin() override;
  float GetPatrolTimeMax() override;
  float GetPatrolRadius() override;
  float GetChaseRange() override;
  float GetLeashRadius() override;
  float GetBlockTime() override;
  float GetScale() override;

  bool flying = true;

 private:
  void Fly(Critter& critter);
};
