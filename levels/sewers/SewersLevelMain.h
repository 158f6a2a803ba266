#pragma once

// The sewers' level-main script: which of the four trials the hero has solved (the
// basket-case ride, the propeller room, the rocket lab, the throttle-up ride) and whether
// a solve still waits to be shown to Professor Ethel. Zone scripts and objects ask it
// through HandleMessage: even numbers from 22 set a flag, the odd number after each writes
// it into the caller's one-byte boolean. Saved with the level; no progress hints.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"

class SewersLevelMain : public LevelScript {
 public:
  static constexpr int32_t kSolveBasketCase = 22;
  static constexpr int32_t kAskBasketCase = 23;
  static constexpr int32_t kSolvePropellerRoom = 24;
  static constexpr int32_t kAskPropellerRoom = 25;
  static constexpr int32_t kSolveRocketLab = 26;
  static constexpr int32_t kAskRocketLab = 27;
  static constexpr int32_t kSolveThrottleUp = 28;
  static constexpr int32_t kAskThrottleUp = 29;
  static constexpr int32_t kDelivered = 30;
  static constexpr int32_t kAskPendingDelivery = 31;

  explicit SewersLevelMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The loaded level's sewers script, or null in any other level.
  static SewersLevelMain* Current();
  // Asks the current level's script one of the query numbers; false without one.
  static bool Ask(int32_t number);
  // Sends the current level's script a setting number; nothing without one.
  static void Tell(TorvaScript* sender, int32_t number);

  bool solvedBC = false;
  bool solvedPR = false;
  bool solvedRL = false;
  bool solvedTU = false;
  bool pendingDelivery = false;
};
