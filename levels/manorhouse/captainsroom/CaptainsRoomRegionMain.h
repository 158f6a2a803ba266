#pragma once

// The captain's room's zone script: once the zone is entered it prepares the music of the
// cutscene that comes next, the mission's until its region has played, then the thanks'.

#include "core/LevelScript.h"

class CaptainsRoomRegionMain : public LevelScript {
 public:
  explicit CaptainsRoomRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;

  // Whether the cutscene region of that name has played; false when it is missing.
  static bool RegionTriggered(const char* name);
};
