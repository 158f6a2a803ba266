#pragma once

// The square's horse statue. Fed the apple at its nose pad it comes alive, and from then on
// the kick pad behind it sends the hero flying along his kick clip.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "objects/CritterMain.h"
#include "player/TaddoCutScene.h"
#include "scene/TorvaScript.h"

class AnimationClip;

class StatueHorseMain : public CritterMain {
 public:
  enum : int32_t { kStatue = 0, kWaking = 1, kAlive = 2, kKicking = 3 };
  static constexpr int32_t kMessageKick = 20;
  static constexpr int32_t kTimerFlight = 0;
  static constexpr int32_t kTimerKickPad = 1;
  static constexpr int32_t kTimerGiveBack = 2;
  static constexpr float kLobBlend = 0.5f;
  static constexpr float kLobBoost = 1.1f;

  explicit StatueHorseMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t kind, TorvaSceneNode* mover, CollisionHit* hit) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> stillClip;
  AssetHandle<AnimationClip> aliveClip;
  AssetHandle<AnimationClip> kickClip;

 private:
  void ThrowApple();
};

class Apple : public CarriedObject {};

// Flag 0x200 exactly while the apple lies on the ground. A carried object's flight passes
// through critters without a contact, so the apple tells the horse itself when it flies
// into it.
class AppleMain : public CarriedObjectMain {
 public:
  static constexpr uint32_t kOnGroundFlag = 0x200;
  explicit AppleMain(TorvaSceneNode* node);
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

// The hero throwing the apple: a puppet facing the horse.
class TaddoThrowApple : public TaddoCutScene {
 public:
  explicit TaddoThrowApple(TorvaSceneNode* node);
};

// The hero carried by his kick clip's "move" bone until it ends.
class TaddoKickedByHorse : public TorvaScript {
 public:
  explicit TaddoKickedByHorse(TorvaSceneNode* node);
  void OnAnimationFinished() override;

  int32_t savedPivotBone = 0;
  Vector3 landingPoint;
};
