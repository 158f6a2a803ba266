#pragma once

// The French Quarter's level-main script. One flag is saved with the level: the hero
// was thrown out of the costume ball. The five store flags of the square's errand
// are not saved; once all five are set, every message sends the all-shops
// achievement event (the service unlocks it once).

#include <array>
#include <cstdint>
#include <string>

#include "core/LevelScript.h"

class FrenchquarterLevelMain : public LevelScript {
 public:
  static constexpr int32_t kKickedOut = 22;
  static constexpr int32_t kAskKickedOut = 23;
  // 24..28 set the store flags (movie theater, burlesque club, pawn shop, jazz club,
  // costume ball), 29..33 answer them in one byte.
  static constexpr int32_t kFirstStore = 24;
  static constexpr int32_t kFirstAskStore = 29;
  static constexpr int32_t kStoreCount = 5;
  static constexpr int32_t kEventAllShops = 31;
  static constexpr const char* kKickedOutKey = "TaddoKickedOutOfCostumeBall";

  explicit FrenchquarterLevelMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  bool kickedOutOfCostumeBall = false;
  std::array<bool, kStoreCount> stores{};
};
