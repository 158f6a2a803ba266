#pragma once

// The doll-boss arena's regions: the zone script (the next cutscene's music, the switch
// hint once a visit), the region that begins the battle and the one that arms a crash.

#include "core/LevelScript.h"
#include "scene/TorvaScript.h"

class BoltroidBattleRegionMain : public LevelScript {
 public:
  explicit BoltroidBattleRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;

  // The arena's zone script, found by the zone's name; null in any other zone.
  static BoltroidBattleRegionMain* Find();

  bool switchHintPlayed = false;
};

class BattleBeginRegionMain : public TorvaScript {
 public:
  explicit BattleBeginRegionMain(TorvaSceneNode* node);
  void OnEnter(TorvaSceneNode* node) override;
};

class TrainCollideRegionMain : public TorvaScript {
 public:
  explicit TrainCollideRegionMain(TorvaSceneNode* node);
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};

// Whether the prelude's cutscene region has played; false when it is missing.
bool PreludeTriggered();
