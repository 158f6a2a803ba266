#pragma once

// Tin toy terror: its zone script (the egg counter and hints quiet below five eggs), the
// chandelier and the two floor switches that work it. Stepping on a switch opens the
// chandelier, which ticks while open; a second after the hero steps off the switch rises
// and the chandelier closes, and a switch pressed while it closes sends it back open four
// times as fast. Its texture scrolls forwards while it opens and backwards as it closes.

#include <cstdint>

#include "core/LevelScript.h"
#include "objects/BasicDoorMain.h"
#include "player/NodeLink.h"
#include "shared/SwitchMain.h"

class SoundNode;

class TinToyTerrorRegionMain : public LevelScript {
 public:
  static constexpr int32_t kFewestEggsForHints = 5;

  explicit TinToyTerrorRegionMain(TorvaSceneNode* node);
  ~TinToyTerrorRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;

  NodeLink hud;
};

class ChandelierMain : public BasicDoorMain {
 public:
  static constexpr uint32_t kNoOcclusionQuery = 0x20000;
  static constexpr float kReverseSpeed = -4.0f;
  static constexpr float kReverseScroll = 4.0f;

  explicit ChandelierMain(TorvaSceneNode* node);
  ~ChandelierMain() override;

  void Activate() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  float scrollU = 0.0f;
  float scrollV = 0.0f;
  // The tick while open.
  ChildLink<SoundNode> tick{GetNode()};

 private:
  void StopTick();
};

class Switch_bathroomMain : public FloorSwitchMain {
 public:
  explicit Switch_bathroomMain(TorvaSceneNode* node);
  // Ready again every frame: working the chandelier never leaves it held.
  void Update() override;
};

class Switch_diningRoomMain : public FloorSwitchMain {
 public:
  explicit Switch_diningRoomMain(TorvaSceneNode* node);
  void Update() override;
};
