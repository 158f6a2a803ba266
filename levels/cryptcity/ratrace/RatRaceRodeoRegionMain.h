#pragma once

// The rat race rodeo's zone script and the region that starts the fight. The zone keeps
// nothing of its own: the cutscene region's flag, the ramps and the boss herself hold
// the fight's progress.

#include "core/LevelScript.h"
#include "scene/TorvaScript.h"

class RatRaceRodeoRegionMain : public LevelScript {
 public:
  explicit RatRaceRodeoRegionMain(TorvaSceneNode* node);
  ~RatRaceRodeoRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
};

// Entered by the hero once the prelude has played (a continue lands him here): the boss
// starts, which mounts him on the rat.
class StartBattleRegionMain : public TorvaScript {
 public:
  explicit StartBattleRegionMain(TorvaSceneNode* node);
  ~StartBattleRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
};
