#pragma once

// The house of mirrors' zone script. On the first entry after the zone loads it hands
// the boss his appear positions, gives the generator its spin time and has every
// mirror-monster region find its monster.

#include <cstdint>

#include "core/LevelScript.h"

class HouseOMirrorsRegionMain : public LevelScript {
 public:
  // To the boss: forget the appear positions, then add one (the argument points to a
  // locator record, whose first field is its position).
  static constexpr int32_t kBossClearPositions = 21;
  static constexpr int32_t kBossAddPosition = 22;
  // To the generator: the spin time (the argument points to a float).
  static constexpr int32_t kGeneratorSpinTime = 22;
  // To the mirror-monster regions: find your monster.
  static constexpr int32_t kRegionFindMonster = 20;
  static constexpr float kGeneratorSpinSeconds = 5.0f;
  // "locator_evilTaddoAppear" + 'A'..'E'.
  static constexpr int32_t kAppearLocatorCount = 5;

  explicit HouseOMirrorsRegionMain(TorvaSceneNode* node);
  ~HouseOMirrorsRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;

  // The boss's appear positions: every "locator_evilTaddoAppear<A..E>" that exists, in
  // order of the letters; a missing one is skipped and leaves him fewer positions.
  void SendAppearPositions();
};
