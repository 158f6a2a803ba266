#pragma once

// The square's zone script: on the first visit it puts the trading items away, it sets the
// store doors and the clock hands to the platform's time, keeps the shop awning moving
// while unseen, and stops the clock hints once the hero has struck the clock platform.

#include <cstdint>

#include "core/LevelScript.h"

class TheSquareRegionMain : public LevelScript {
 public:
  explicit TheSquareRegionMain(TorvaSceneNode* node);

  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};
