#pragma once

// The gatekeeper jam's zone script. On its first entry it rebuilds the melody from the
// tuning, removes a hero double left from an earlier jam and readies the music of the
// cutscene that comes next: the welcome before the zone's fly-through, the gates
// opening after it.

#include "core/LevelScript.h"

class GatekeeperJamRegionMain : public LevelScript {
 public:
  explicit GatekeeperJamRegionMain(TorvaSceneNode* node);
  ~GatekeeperJamRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
};
