#pragma once

// A junior crab thrown out by a dying house-of-mirrors crab: it hunts the hero from the
// moment it is made, and a respawn or a zone reset takes it away for good, unrewarded.

#include <cstdint>

#include "shared/BrackishCrab.h"

class CrabJrHOMMain : public BrackishCrabJrMain {
 public:
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kStartState = kStateChase;

  // Chasing and updating from the start.
  explicit CrabJrHOMMain(TorvaSceneNode* node);

  // 2 and 6: the base's handling, then gone without telling the hero.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
