#pragma once

// The cutscene that opens the robot battle: the chopper drops the hero in the tent, the
// spotlights find the robot, Vexmo's egg hatches the villains, and the robot stands up.
// Its end, played or skipped, puts the hero at his start with control, releases the
// robot's three parts into the battle and starts it as if he had left the start region.
// While it runs, particle effects fade over four times their usual distance.

#include <array>
#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class Taddo;

class VexmobotPreludeCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t {
    kActorCamera = 0,
    kActorHero = 1,
    kActorLegs = 2,
    kActorMidriff = 3,
    kActorHead = 4,
    kActorChopper = 5,
    kActorVexmo = 6,
    kActorJeb = 7,
    kActorFingers = 8,
    kActorEgg = 9,
    kActorSpotlightA = 10,
    kActorSpotlightB = 11,
    kActorCount = 12,
  };
  static constexpr int32_t kFirstMadeActor = kActorChopper;
  static constexpr int32_t kMadeActorCount = kActorCount - kFirstMadeActor;
  static constexpr int32_t kStepCount = 16;
  static constexpr int32_t kSpotlightsGoneStep = 13;
  // What the robot's parts are told when the cutscene lets them go.
  static constexpr int32_t kMessageBattleStarts = 22;
  static constexpr float kFogStartScale = 4.0f;
  static constexpr float kFogFactorScale = 0.25f;
  static constexpr float kClosingBlend = 1.0f;
  static constexpr const char* kClosingCamera = "camera_BP_017";
  static constexpr const char* kHeroStart = "locator_taddostartshere";
  static constexpr const char* kEggSpot = "locator_placefuckingegghere";
  static constexpr const char* kStartRegion = "BcboStartBattleA";

  explicit VexmobotPreludeCutscene(TorvaSceneNode* node);
  // A zone unload deletes it without End: what it made goes with it, and the fog comes back.
  ~VexmobotPreludeCutscene() override;

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // The node that plays as the actor; null when missing or gone.
  TorvaSceneNode* ActorNode(int32_t actor) const;

  NodeLink heroNode;
  NodeLink legsNode;
  NodeLink midriffNode;
  NodeLink headNode;
  // chopper .. spotlight B, by actor number less kFirstMadeActor.
  std::array<NodeLink, kMadeActorCount> madeNodes;
  bool savedWhammyReady = false;
  // The scene root's particle fog start and factor before the cutscene.
  float savedFogStart = 0.0f;
  float savedFogFactor = 0.0f;
  bool fogSaved = false;

 private:
  void ShowActor(int32_t actor, bool show);
  void PlayActorClip(int32_t actor, const char* clip);
  void DestroyMadeNodes();
  void RestoreFog();
};
