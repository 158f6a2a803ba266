#pragma once

// The two cutscenes round the rodeo. The prelude, played by the zone's cutscene region,
// shows the hero, the rat, a cowboy hat and Vexmo's floating head, then the boss coming
// to life; its end starts the fight. The closing one, made by the boss after her last
// hit, shows her fall and the hero, the rat and the hat celebrating; its end leaves the
// hero at the way on with his riding over, the rat gone and the boss removed.

#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class RatRacePreludeCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorRat = 2, kActorBoss = 3, kActorHat = 4, kActorHead = 5 };
  static constexpr int32_t kStepCount = 3;

  explicit RatRacePreludeCutscene(TorvaSceneNode* node);
  ~RatRacePreludeCutscene() override;

  void OnStepAnimationFinished(int32_t actor) override;
  using CutsceneDriver::OnAnimationEvent;
  void OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue, int32_t bone) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink rat;
  NodeLink boss;
  NodeLink hat;
  NodeLink head;
  bool savedWhammyReady = false;
};

class RatRaceDeathCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorHero = 1, kActorRat = 2, kActorHat = 3 };
  static constexpr int32_t kStepCount = 2;
  static constexpr int32_t kWinEvent = 22;

  explicit RatRaceDeathCutscene(TorvaSceneNode* node);
  ~RatRaceDeathCutscene() override;

  void OnStepAnimationFinished(int32_t actor) override;
  using CutsceneDriver::OnAnimationEvent;
  void OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue, int32_t bone) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink rat;
  NodeLink boss;
  NodeLink hat;
  bool savedWhammyReady = false;
};
