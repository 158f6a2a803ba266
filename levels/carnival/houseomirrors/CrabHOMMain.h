#pragma once

// The crab of the evil hero's third wave: it hunts the hero from the moment it is made, a
// respawn or a zone reset takes it away for good, unrewarded, and its death throws out
// house-of-mirrors junior crabs, which the boss waits for as well.

#include <cstdint>

#include "shared/BrackishCrab.h"

class CrabHOMMain : public BrackishCrabMain {
 public:
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kMessageDied = 20;
  static constexpr int32_t kStartState = kStateChase;
  static constexpr const char* kCrabletName = "CrabJrHOM";
  static constexpr const char* kCrabletType = "BrackishCrabJr";

  // Chasing and updating from the start.
  explicit CrabHOMMain(TorvaSceneNode* node);

  // 2 and 6: the base's handling, then gone without telling the hero. 20: the crablets,
  // then the monster's death (not the shared crab's crablets).
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // CRAB_NUM_CRABLETS junior crabs thrown backwards, fanned about the vertical.
  void SpawnHomCrablets();
};
