#pragma once

// The scare house's area script. On entering the area the hero's way back is set to
// where he stands, the target switches learn the car, the needle hat is hung (hidden)
// under the hero, and the car starts the ride at once.

#include "core/LevelScript.h"

class ScareHouseRegionMain : public LevelScript {
 public:
  explicit ScareHouseRegionMain(TorvaSceneNode* node);

  // Once a visit; later calls do nothing.
  void OnEnter(TorvaSceneNode* node) override;
};
