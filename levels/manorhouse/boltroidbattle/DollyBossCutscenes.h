#pragma once

// The doll boss's two scenes: the prelude the first time the hero comes into the arena
// (the toy doll, her poodle and Vexmo become the boss), which begins the battle at its end,
// and her destruction after the third hit, which ends it.

#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class Taddo;

class DollyPreludeCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorDoll = 2, kFirstMade = 3, kLastMade = 7 };
  static constexpr int32_t kStepCount = 9;
  static constexpr int32_t kMadeCount = kLastMade - kFirstMade + 1;
  // The step the real doll shows at.
  static constexpr int32_t kDollStep = 3;

  explicit DollyPreludeCutscene(TorvaSceneNode* node);
  ~DollyPreludeCutscene() override;

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // "camera_DP01" ... "camera_DP09"; the final shot is "camera_DP010".
  static std::string CameraName(int32_t step);

  NodeLink hero;
  NodeLink doll;
  // Nodes 3 to 7: the toy doll, the poodle, Vexmo's head and hand, the grenade.
  NodeLink made[kMadeCount];
  bool savedWhammyReady = false;

 private:
  void DestroyMade();
};

class DollyDestructionCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1 };
  static constexpr int32_t kStepCount = 6;

  explicit DollyDestructionCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  static std::string CameraName(int32_t step);

  NodeLink hero;
  NodeLink doll;
  bool savedWhammyReady = false;
};

// The arena's hatch and crash lights hidden or shown again.
void SetArenaLightsHidden(bool hidden);
