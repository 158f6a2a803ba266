#pragma once

// The midway, where the hero arrives in the carnival. Its zone script shows the broken
// glass shop once the high striker has smashed the whole one and readies the music of
// the entrance cutscene.

#include "core/LevelScript.h"

class MidwayRegionMain : public LevelScript {
 public:
  explicit MidwayRegionMain(TorvaSceneNode* node);

  // Acts on the zone's first start only.
  void OnEnter(TorvaSceneNode* node) override;
};
