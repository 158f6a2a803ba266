#pragma once

// The hero's boomerang. It rests hidden at his side; holding the throw button puts it
// in his hand, an attack starts his throw and his throw clip lets it go. It flies
// straight ahead (bouncing off walls) and comes back to his hand, or, when a swing hook
// lies ahead within reach, flies to the hook faster and hands him over to the rope swing.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/PotionOfKnowledgeMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class Taddo;

class Boomerang : public CarriedObject {};

class BoomerangMain : public CarriedObjectMain {
 public:
  enum FlightState : int32_t { kAtRest = 0, kFlying = 1 };

  static constexpr int32_t kMessageUseQuery = 22;
  static constexpr int32_t kMessageStartThrow = 23;
  static constexpr int32_t kMessageRelease = 25;
  // Argument: a TorvaSceneNode* that receives the hook of the throw.
  static constexpr int32_t kMessageHookQuery = 26;
  static constexpr float kTingInterval = 0.25f;

  explicit BoomerangMain(TorvaSceneNode* node);
  ~BoomerangMain() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override {}
  void SetState(int32_t newState) override;

  // Ends a flight: back at rest, hidden at the hero's side (his child).
  void ReturnToHero();

  AssetHandle<AnimationClip> spinClip;
  // Outbound distance still to fly; below 0 it is on its way back.
  float distanceLeft = 0.0f;
  float outboundSpeed = 0.0f;
  float returnSpeed = 0.0f;
  // Held as links: a level's unload may destroy the effect, a level script the hook.
  NodeLink trail;
  NodeLink hook;
  NodeLink flightSound;
  bool returnSoundStarted = false;
  // Hooks caught so far; the rope swing picks its grunt by it.
  int32_t swingCount = 0;
  float tingCooldown = 0.0f;

 private:
  static Taddo* GetHero();
  Boomerang* GetBoomerang() const;
  void Throw(TorvaSceneNode* thrower);
  void FlyOut(Taddo& hero, float dt);
  void FlyBack(Taddo& hero, float dt);
  void StopFlightSound();
  void KeepAtHeroSide(Taddo* hero);
};

// The jug that teaches the boomerang (power bit 2, 0x4), drawn as a spinning boomerang.
class potion_boomerangMain : public PotionOfKnowledgeMain {
 public:
  static constexpr int32_t kPowerIndex = 2;

  explicit potion_boomerangMain(TorvaSceneNode* node);

  // The hero's thanks, then the jug's own pickup.
  void Activate() override;
};
