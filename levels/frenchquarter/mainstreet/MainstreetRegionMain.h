#pragma once

// Main street's zone script: clears old wrenches and hides the gas can while the pumps
// stand, starts and pauses the street's objects with the zone, steers the pipe puzzle with
// its hints, prepares the next cutscene's music and sets the street's far-cull distances.

#include <cstdint>

#include "core/LevelScript.h"

class MainstreetRegionMain : public LevelScript {
 public:
  // Asked of each pipe, one byte out: lit.
  static constexpr int32_t kMessagePipeLit = 20;
  static constexpr float kWorldFarCull = 15.0f;
  static constexpr float kWorldFarCullAlt = 10.0f;
  static constexpr float kModelFarCull = 15.0f;
  static constexpr float kModelFarCullAlt = 5.0f;

  explicit MainstreetRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};
