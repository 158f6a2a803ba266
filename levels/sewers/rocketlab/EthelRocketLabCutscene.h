#pragma once

// The rocket lab's first visit: the hero hops down into the lab and meets Professor Ethel.
// Both actors' clips carry their world places.

#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class EthelRocketLabCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorEthel = 2 };
  static constexpr int32_t kStepCount = 8;

  explicit EthelRocketLabCutscene(TorvaSceneNode* node);
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink heroNode;
  NodeLink ethelNode;
  bool savedWhammyReady = false;
};
