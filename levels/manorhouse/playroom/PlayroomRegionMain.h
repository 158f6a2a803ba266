#pragma once

// The playroom's zone script and its exit towards the tumbler room. The zone script
// starts the egg counter and its HUD, and keeps its progress hints quiet while fewer than
// three eggs are left; the exit records that the hero has left for the tumbler room.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/AreaExitRegion.h"
#include "player/NodeLink.h"

class PlayroomRegionMain : public LevelScript {
 public:
  static constexpr int32_t kFewestEggsForHints = 3;

  explicit PlayroomRegionMain(TorvaSceneNode* node);
  ~PlayroomRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;

  NodeLink hud;
};

class AreaLoad_Playroom2TumblerRoomRegionMain : public AreaLoadRegionMain {
 public:
  explicit AreaLoad_Playroom2TumblerRoomRegionMain(TorvaSceneNode* node);
  ~AreaLoad_Playroom2TumblerRoomRegionMain() override;

  void OnExit(TorvaSceneNode* node) override;
};
