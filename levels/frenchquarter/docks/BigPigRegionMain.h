#pragma once

// The docks' zone script and its small helpers: the zone starts the safe's rope and wakes
// the pig's machinery on arrival and gives the hints of the fight; the no-drop region
// sends lost cymbals back; the exit doors open on the pig's defeat, which also shows the
// reward icon.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "shared/PowerIconMain.h"

class BigPigRegionMain : public LevelScript {
 public:
  explicit BigPigRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};

class NocymbaldropRegionMain : public TorvaScript {
 public:
  explicit NocymbaldropRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override { OnEnter(node); }
};

class bigPigExitDoorsMain : public BasicDoorMain {
 public:
  static constexpr const char* kOpenClip = "bigPigExitDoors_open";

  explicit bigPigExitDoorsMain(TorvaSceneNode* node);
};

class RewardBigPigMain : public RewardPowerIconMain {
 public:
  explicit RewardBigPigMain(TorvaSceneNode* node) : RewardPowerIconMain(node) {}
};
