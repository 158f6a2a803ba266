#pragma once

// The pterodactyls that circle the museum during the battle, flying the path baked into
// their flight clip and knocking the hero back when they touch him; and the egg bombs they
// drop, which burst on the first contact and hurt the hero close by.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class Critter;

class TerradactylMain : public CritterMain {
 public:
  enum State : int32_t { kWaiting = 0, kFlying = 1 };
  static constexpr int32_t kMessageHide = 20;
  // The flight clip's event at which an egg bomb drops.
  static constexpr const char* kDropEvent = "dropbomb";
  static constexpr float kBumpSpeed = 2.0f;

  explicit TerradactylMain(TorvaSceneNode* node);

  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  // The variables, then the flight clip they name (a plain name only).
  void LoadVariables(const TextData& section) override;
  void SetState(int32_t newState) override;

  // The hit and the throw away from the pterodactyl.
  void BumpHero();
  // An egg bomb under the pterodactyl; null without a critter manager.
  Critter* DropBomb();

  std::string terryAnimName;

 private:
  void Touch(TorvaSceneNode* other);

  AssetHandle<AnimationClip> flightClip_;
};

class PterybombMain : public TorvaScript {
 public:
  static constexpr float kLifeSeconds = 5.0f;
  static constexpr float kHitDistance = 0.35f;
  static constexpr int32_t kDustPuffs = 20;

  explicit PterybombMain(TorvaSceneNode* node);

  void Update() override;
  void OnTimer(int32_t id) override;

  void Explode();
};
