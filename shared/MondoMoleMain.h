#pragma once

// The mondo mole: a burrowing creature that never walks. Hidden under the ground
// it waits for the hero; near him it pops out of its dirt mound, watches him, and
// within reach it swipes (a normal or an alternate attack) or blocks first and
// then counter-attacks. After an attack, a hit or a while of idling it ducks back
// under and waits until he has gone away and come back.
//
// The mound is a critter of its own that the mole spawns at construction and that
// only rises and sinks on the mole's orders (messages 20 to 23).

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "scene/ScriptRef.h"

class Taddo;

class MondoMoleMain : public MonsterMain {
 public:
  enum State : int32_t {
    kResting = 0,
    kWatching = 1,
    kLaughing = 2,
    kHidden = 3,
    kWaiting = 4,
    kPreAttack = 5,
    kAttack = 6,
    kStriking = 7,
    kStruck = 8,
    kDamaged = 9,
    kAppearing = 10,
    kAppeared = 11,
    kDisappearing = 12,
    kBlockStart = 13,
    kBlocking = 14,
    kBlockEnd = 15,
    kGloating = 16,
    kDying = 17,
  };
  static constexpr int32_t kMessageHeroRespawned = 2;
  static constexpr int32_t kMessageHeroDied = 4;
  static constexpr int32_t kMessageHeroNear = 21;
  static constexpr int32_t kMessageHeroInReach = 22;
  static constexpr int32_t kMessageDuck = 23;
  static constexpr int32_t kMessageHeroFar = 24;

  explicit MondoMoleMain(TorvaSceneNode* node);
  ~MondoMoleMain() override;

  // The first call starts the mole waiting under the ground.
  void Activate() override;
  void Deactivate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void Explode() override;

  // The mound's node while it exists; null once it destroyed itself or was removed.
  Critter* GetMound() const;

  bool started = false;
  ClipList idleClips;
  ClipList preAttackClips;
  ClipList altPreAttackClips;
  ClipList attackClips;
  ClipList altAttackClips;
  ClipList appearClips;
  ClipList disappearClips;
  ClipList injuredIdleClips;
  ClipList ambientClips;
  ClipList blockStartClips;
  ClipList blockHoldClips;
  ClipList blockEndClips;
  // Held by reference to its script: the mound destroys itself after its last sink.
  ScriptRef mound;
  bool alternateAttack = false;

 private:
  void PlayOnce(ClipList& list);
  void PlayIdle();
  // Sends the mound a message, placed under the mole first when asked.
  void SendMound(int32_t number, bool placeUnderMole);
  void OnHit(TorvaScript* sender, MessageArgument argument);
  void OnHeroInReach();
  void HitHero();
  Taddo* GetHero() const;
};

class MondoMoundMain : public CritterMain {
 public:
  static constexpr int32_t kMessageSinkAndGo = 20;
  static constexpr int32_t kMessageRiseFast = 21;
  static constexpr int32_t kMessageStandRaised = 22;
  static constexpr int32_t kMessageSink = 23;
  // Sinking for the last time, after which it destroys itself.
  static constexpr int32_t kStateSinkAndGo = 4;

  explicit MondoMoundMain(TorvaSceneNode* node);
  ~MondoMoundMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // A mound restored with the zone state removes itself: its mole spawns a fresh one.
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;

  ClipList appearClips;
  ClipList disappearClips;
};
