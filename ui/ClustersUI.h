#pragma once

// The dust-cluster counter: a dust bag icon and the count beside it. Arriving
// clusters are counted one at a time with a bounce; every 100 buy a new health
// bag (the bonus bag flies from here to the health bags once they are full).

#include <cstdint>

#include "scene/ScriptRef.h"
#include "ui/UINode.h"

class Critter;

class ClustersUI : public UINode {
 public:
  static constexpr int32_t kClustersPerBag = 100;

  ClustersUI();
  ~ClustersUI() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  int32_t count = 0;
  float numberScale = 1.0f;
  float iconScale = 1.0f;
  Critter* icon = nullptr;
  int32_t pendingArrivals = 0;
  float bouncePhase = -1.0f;
  bool ready = true;
  TorvaSceneNode* clusterEffect = nullptr;
};

class ClustersUIMain : public UIMain {
 public:
  explicit ClustersUIMain(TorvaSceneNode* node);

  // Starts the new-bag chain for each 100 clusters, one bag at a time.
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  ClustersUI* GetWidget() const;
  // The bonus bag on its way; unset between chains.
  ScriptRef bonusBag;
};
