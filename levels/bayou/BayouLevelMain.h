#pragma once

// The bayou's level-main script: the five progress flags every bayou zone reads
// and changes by number. The ingredients and the race only ever become true;
// pending delivery is raised by a new ingredient and cleared when Jimmy has
// talked about it.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"

class BayouLevelMain : public LevelScript {
 public:
  // Even numbers set a flag, the odd one after each answers it in one byte.
  static constexpr int32_t kOnionFound = 22;
  static constexpr int32_t kAskOnionFound = 23;
  static constexpr int32_t kSausageFound = 24;
  static constexpr int32_t kAskSausageFound = 25;
  static constexpr int32_t kCrawdadFound = 26;
  static constexpr int32_t kAskCrawdadFound = 27;
  static constexpr int32_t kDeliveryHeard = 28;
  static constexpr int32_t kAskPendingDelivery = 29;
  static constexpr int32_t kRaceWon = 30;
  static constexpr int32_t kAskRaceWon = 31;

  explicit BayouLevelMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  bool onionFound = false;
  bool sausageFound = false;
  bool crawdadFound = false;
  bool pendingDelivery = false;
  bool raceWon = false;

 private:
  void SetFound(bool& found);
};
