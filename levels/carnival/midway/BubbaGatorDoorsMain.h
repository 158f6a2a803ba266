#pragma once

// The doors of the gator trap and of the wheel-of-mystery room: open after every load
// and after the hero respawns, with their own sounds when they move.

#include "objects/BasicDoorMain.h"

class BubbaGatorDoorsMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageRespawned = 2;
  static constexpr int32_t kMessageLevelLoaded = 6;

  explicit BubbaGatorDoorsMain(TorvaSceneNode* node, const char* openClipName = "BubbaGatorDoors_open");
  ~BubbaGatorDoorsMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
};

class WheelOfMysteryDoorsMain : public BubbaGatorDoorsMain {
 public:
  explicit WheelOfMysteryDoorsMain(TorvaSceneNode* node);
  ~WheelOfMysteryDoorsMain() override;
};
