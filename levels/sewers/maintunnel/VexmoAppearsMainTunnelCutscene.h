#pragma once

// The main tunnel's first visit: the hero walks in, Vexmo's head appears and speaks while
// he stands listening. The hero's listening idles are a state script of their own.

#include <cstdint>

#include "levels/common/VexmoHeadCutscene.h"
#include "player/NodeLink.h"
#include "scene/TorvaScript.h"

class VexmoAppearsMainTunnelCutscene : public VexmoHeadCutscene {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorHead = 2 };
  static constexpr int32_t kStepCount = 2;

  explicit VexmoAppearsMainTunnelCutscene(TorvaSceneNode* node);
  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink heroNode;
  bool savedWhammyReady = false;
};

// Idles 2 s, plays "taddo_idle08", idles 2 s, plays "taddo_idle02", then idles on.
class TaddoListeningToVexmoMT : public TorvaScript {
 public:
  static constexpr int32_t kVariationTimer = 0;
  static constexpr float kVariationDelay = 2.0f;

  explicit TaddoListeningToVexmoMT(TorvaSceneNode* node);
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;

  bool playingVariation = false;
  int32_t variationsPlayed = 0;
};
