#pragma once

// Jimmy dances with his remote controller after beating the hero; the race's
// try-again screen follows. Only the camera's path ends it, however long the
// dancers' clips run.

#include <cstdint>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class JimmyVictoryDanceCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorJimmy = 1, kActorController = 2 };
  static constexpr int32_t kStepCount = 1;
  // What the end sends the racing opponent: show the try-again screen.
  static constexpr int32_t kMessageLost = 23;

  explicit JimmyVictoryDanceCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  // Made by the cutscene; held weakly, since a zone unload may take them first.
  NodeLink jimmy;
  NodeLink controller;
};
