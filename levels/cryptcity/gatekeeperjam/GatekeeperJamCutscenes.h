#pragma once

// The two cutscenes around the harp puzzle. The welcome (ten shots) brings on the
// skeleton jazz guy, who plays his horn and collapses into his double; its end starts
// the jam. The gates opening (two shots) follows the solved melody: the harp opens with
// its bars, the double talks and the hero throws a leg bone. Played or skipped, each
// hands the hero back at "locator_approachGate" with control and his whammy state.

#include <cstdint>

#include "foundation/math/Vector3.h"
#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class GatekeeperJamWelcomeCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorJazzGuy = 2, kActorHorn = 3, kActorLegBone = 4 };
  static constexpr int32_t kStepCount = 10;
  // The shot in which the jazz guy leaves the cutscene as his double.
  static constexpr int32_t kReleaseStep = 9;

  explicit GatekeeperJamWelcomeCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  // Emptied once he is released.
  NodeLink jazzGuy;
  NodeLink horn;
  NodeLink legBone;
  Vector3 jazzGuyPosition;
  Vector3 jazzGuyForward;
  bool savedWhammyReady = false;

 private:
  // His cutscene script off, back where he stood, and told to collapse.
  void ReleaseJazzGuy();
  TorvaSceneNode* ActorNode(int32_t actor) const;
};

class TheGatesOpenCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorCollapsed = 2, kActorLegBone = 3 };
  static constexpr int32_t kStepCount = 2;

  explicit TheGatesOpenCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink collapsedActor;
  // Not an actor: it plays its own clips.
  NodeLink gateHarp;
  NodeLink legBone;
  bool savedWhammyReady = false;

 private:
  TorvaSceneNode* ActorNode(int32_t actor) const;
};
