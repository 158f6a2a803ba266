#pragma once

// Burning ground: while the hero stands in the region he is set on fire again
// whenever his fire goes out.

#include "scene/TorvaScript.h"

class FireRegionMain : public TorvaScript {
 public:
  explicit FireRegionMain(TorvaSceneNode* node);
  ~FireRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  void Update() override;
  void OnExit(TorvaSceneNode* node) override;

  // Seconds each lighting burns.
  float flameTime = 0.0f;
};
