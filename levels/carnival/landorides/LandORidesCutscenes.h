#pragma once

// The land of rides' two cutscenes and the hero's listening state. Vexmo's head
// appears to the hero (who walks in and stands listening) and fades away; the
// chopper carries the hero off, its end telling the chopper to take him on.

#include <cstdint>

#include "levels/common/VexmoHeadCutscene.h"
#include "player/NodeLink.h"
#include "scene/TorvaScript.h"

class Taddo;

class VexmoAppearsLORCutscene : public VexmoHeadCutscene {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorHead = 2 };
  static constexpr int32_t kStepCount = 4;
  // The step in which the head starts to fade, and how long into it.
  static constexpr int32_t kFadeStep = 3;
  static constexpr float kFadeDelay = 2.6f;

  explicit VexmoAppearsLORCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // Every "bubbagator" critter, in any zone, hidden and paused, or shown and running.
  static void SetBubbagatorsAway(bool away);

  NodeLink heroNode;
  bool savedWhammyReady = false;
};

// The hero's idle while the head speaks: a looping idle and, every 4 s, one of
// three variations in turn; after the third the turn starts again.
class TaddoListeningToVexmoLOR : public TorvaScript {
 public:
  static constexpr int32_t kVariationTimer = 0;
  static constexpr float kVariationDelay = 4.0f;
  static constexpr int32_t kVariationCount = 3;

  explicit TaddoListeningToVexmoLOR(TorvaSceneNode* node);
  ~TaddoListeningToVexmoLOR() override;

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;

  // The looping idle, and the timer for the next variation.
  void PlayIdle();

  bool playingVariation = false;
  int32_t idleVariation = 0;
};

class TaddoRidesChopperCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorChopper = 2 };
  static constexpr int32_t kStepCount = 3;
  // The chopper's message that takes the hero on.
  static constexpr int32_t kMessageChopperGo = 20;

  explicit TaddoRidesChopperCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink heroNode;
  NodeLink chopperNode;
  bool savedWhammyReady = false;
};
