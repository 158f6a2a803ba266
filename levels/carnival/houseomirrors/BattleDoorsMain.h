#pragma once

// The doors of the mirror room: the begin region closes them behind the hero and opens
// and locks them when the boss is beaten. A respawn or a zone reset leaves them open.

#include "objects/BasicDoorMain.h"

class BattleDoorsMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;

  explicit BattleDoorsMain(TorvaSceneNode* node);
  ~BattleDoorsMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
