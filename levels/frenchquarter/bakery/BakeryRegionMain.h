#pragma once

// The bakery's zone script: clears gingerdead men left from before, wakes the oven and the
// men while the hero is inside and freezes them while he is away, tells the flour sack
// where he is, and gives the puzzle's hints only while they still apply.

#include <cstdint>

#include "core/LevelScript.h"

class BakeryRegionMain : public LevelScript {
 public:
  // To the flour sack: the hero left or entered the bakery.
  static constexpr int32_t kMessageHeroOutside = 29;
  static constexpr int32_t kMessageHeroInside = 30;
  // Asked of the wall switch (an int: pulled once) and of the sack (a bool: stuck).
  static constexpr int32_t kMessageAskPulled = 21;
  static constexpr int32_t kMessageAskStuck = 26;

  explicit BakeryRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};
