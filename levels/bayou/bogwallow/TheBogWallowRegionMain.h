#pragma once

// The bog wallow's zone script: on the first entry it wakes the zone's mondo moles, and
// its progress hints stay quiet once the hero has used the shrimp sub. The hint that
// points him to the sub comes back at its interval until he has.

#include <cstdint>

#include "core/LevelScript.h"

class TheBogWallowRegionMain : public LevelScript {
 public:
  // The sub answers whether the hero has used it, in one byte.
  static constexpr int32_t kMessageAskSubUsed = 21;
  // The index of the hint that repeats until the sub is used.
  static constexpr int32_t kSubHintIndex = 2;

  explicit TheBogWallowRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;

  // Whether the critter "shrimpsub" says the hero has used it; no sub or no script: no.
  bool HasHeroUsedSub();
};
