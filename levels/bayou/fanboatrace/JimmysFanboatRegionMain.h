#pragma once

// The race zone's script: loading the zone resets the race; entering it seats the
// hero in the fan boat at full health and readies the victory-dance music.

#include "core/LevelScript.h"

class JimmysFanboatRegionMain : public LevelScript {
 public:
  explicit JimmysFanboatRegionMain(TorvaSceneNode* node);
  ~JimmysFanboatRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
};
