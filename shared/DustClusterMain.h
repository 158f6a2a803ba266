#pragma once

// A dust cluster (dust bag): touched by the hero it counts in the area and on
// the HUD's "clusters" counter; every hundredth raises his maximum health by
// one bag (4) and refills it. Collected clusters are destroyed, so they are not
// written to the zone's saved objects again.

#include <cstdint>

#include "objects/Clone.h"
#include "objects/CritterMain.h"

class DustCluster : public Clone {
 public:
  DustCluster();
};

class DustClusterMain : public CritterMain {
 public:
  // Collected without sound or effect, counted all the same.
  static constexpr int32_t kMessageCollectSilently = 20;
  static constexpr int32_t kClustersPerBag = 100;
  static constexpr int32_t kHealthPerBag = 4;

  explicit DustClusterMain(TorvaSceneNode* node);
  ~DustClusterMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  void Collect(bool touched);
};
