#pragma once

// The crypt city's level-main script. The level keeps no flags of its own: its progress
// lives in the zones' objects. Hints are off, so it saves only "progresshintlevel", which
// stays 0, and no message changes anything.

#include "core/LevelScript.h"

class CryptCityLevelMain : public LevelScript {
 public:
  explicit CryptCityLevelMain(TorvaSceneNode* node);
};
