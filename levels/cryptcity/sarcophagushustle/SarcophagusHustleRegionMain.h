#pragma once

// The sarcophagus hustle's zone script and its exit. The zone script wakes the moles on the
// first entry, draws the crypt no farther than 35 units, readies the music of Vexmo's head
// cutscene and gives hints until the cannon has been loaded. The exit region in the passage
// behind the hole in the north wall sends the hero on to the zombie guidance counselor and
// reports the achievement event for getting through.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/AreaExitRegion.h"

class SarcophagusHustleRegionMain : public LevelScript {
 public:
  static constexpr float kFarCull = 35.0f;
  // The cannon's answer: whether it has ever been loaded.
  static constexpr int32_t kCannonAskLoaded = 20;

  explicit SarcophagusHustleRegionMain(TorvaSceneNode* node);
  ~SarcophagusHustleRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  // 20 is swallowed.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};

class AreaLoad_ZombieGuidanceCounselorRegionMain : public AreaLoadRegionMain {
 public:
  static constexpr int32_t kThroughTheHoleEvent = 16;

  explicit AreaLoad_ZombieGuidanceCounselorRegionMain(TorvaSceneNode* node);

  // Only the hero earns the event: anything else that wanders out is merely sent home.
  void OnExit(TorvaSceneNode* node) override;
};
