#pragma once

// The big pig of the docks: it sleeps on its spot and cannot be hurt. A blow only wakes
// it to grumble (the hero remarks on it) before it dozes off again; the cymbals' clash
// sends it charging in a straight line at the safe switch, after which it halts, backs
// up to its spot and sleeps. Only the falling safe beats it: flattened, it bursts, and
// the zone's pad, camera region, reward and exit doors are told.

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class BigPigMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateAsleep = 0,
    kStateWoken = 1,
    kStateCymbals = 2,
    kStateCharge = 3,
    kStateHalt = 4,
    kStateBackUp = 5,
    kStateBackToSleep = 6,
    kStateDefeated = 7,
    kStateFlattened = 8,
  };
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageStep = 1;
  static constexpr int32_t kMessageZoneLoaded = 6;
  // One byte out: asleep.
  static constexpr int32_t kMessageAsleep = 20;
  static constexpr int32_t kMessageCymbals = 21;
  // To the flattened hero: up after so many seconds, and a line as he gets up.
  static constexpr int32_t kMessageFlatRecover = 20;
  static constexpr int32_t kMessageFlatSay = 21;
  static constexpr int32_t kFlatSeconds = 6;
  static constexpr int32_t kTimerStep = 0;
  static constexpr int32_t kTimerFlatten = 2;
  static constexpr float kHaltPause = 0.1f;
  static constexpr float kSafeDelay = 0.75f;
  static constexpr float kHeight = 0.9f;
  static constexpr float kRadius = 0.85f;
  static constexpr float kShadowSize = 1.5f;
  // Radians: 10 degrees.
  static constexpr float kSlopeLimit = 0.1745329f;
  // The run ends this far beyond the switch.
  static constexpr float kOvershoot = 0.25f;
  // A hero this much above or below the charging pig is in the air: pushed aside.
  static constexpr float kAirborneGap = 0.1f;
  static constexpr float kSidePush = 4.0f;
  static constexpr float kBumpTimer = 0.5f;
  // A mover's contact from its sideways sweep; its fall and rise sweeps give 1.
  static constexpr int32_t kContactSideways = 0;
  // How far its back sinks below its height as it breathes and settles.
  static constexpr float kBackSag = 0.2f;
  static constexpr int32_t kAchievementPigBeaten = 14;
  static constexpr uint32_t kSnoreFlags = 0xC;
  static constexpr uint32_t kBackStepFlags = 5;

  explicit BigPigMain(TorvaSceneNode* node);
  ~BigPigMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnSoundFinished(const std::string& soundName) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  // The hero running into the pig's side counts as the pig meeting him; landing or
  // standing on its back does not: it is a platform he rides (its body is a bone
  // collision, so the platform carries him).
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  std::array<AssetHandle<AnimationClip>, 8> clips;
  bool hitTheHero = false;
  NodeLink snore;
  int32_t wakeLine = 0;
  std::deque<std::string> wakeSounds;
  std::deque<std::string> snoreSounds;
  std::deque<std::string> stepSounds;
  NodeLink backStep;
  Vector3 target;
  float timeLeft = 0.0f;

 private:
  void Stride();
  void DestroySnore();
  void DestroyBackStep();
  void Defeat();
  void BumpHero(Critter* hero, Critter* pig);
  void FlattenHero(Critter* hero);
};
