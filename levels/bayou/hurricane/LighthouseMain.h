#pragma once

// The windmill ("lighthouse") and what it does to the hero. Hannah shows it while she
// is stunned; the hero who jumps in is chopped up and his giblets are flung at her,
// the hit that hurts her. It retires its use pad once she is gone.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class LighthouseMain : public CritterMain {
 public:
  static constexpr int32_t kMessageZoneStart = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr float kTopSpeed = 2.0f;

  explicit LighthouseMain(TorvaSceneNode* node);
  ~LighthouseMain() override;

  // Only while shown.
  bool IsActivatable() override;
  // The hero goes in.
  void Activate() override;
  // Spins up to full speed while shown, stands still while hidden.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  bool IsHidden() const;

  AssetHandle<AnimationClip> spinClip;
  std::string padName;
};

// The hero in the windmill: he is chopped up at the origin under the windmill's camera;
// at the end of the clip his giblets take his place and Hannah takes the hit.
class TaddoInWindmill : public TorvaScript {
 public:
  static constexpr Vector3 kExplosionPoint{0.21f, -1.29f, -10.32f};

  explicit TaddoInWindmill(TorvaSceneNode* node);
  ~TaddoInWindmill() override;

  void OnAnimationFinished() override;

  Vector3 savedPosition;
};

// The giblets' node: a plain critter of its own type.
class TaddoWindmillGiblets : public Critter {};

// The giblets fly for their clip, then the hero stands back where he jumped in, held
// still until Hannah lets him go.
class TaddoWindmillGibletsMain : public TorvaScript {
 public:
  static constexpr float kClipSpeed = 0.25f;

  explicit TaddoWindmillGibletsMain(TorvaSceneNode* node);
  ~TaddoWindmillGibletsMain() override;

  void OnAnimationFinished() override;
};
