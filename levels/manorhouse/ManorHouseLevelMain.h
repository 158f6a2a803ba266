#pragma once

// The manor house's level-main script: the level's six progress flags, which the zones
// set and ask by number. A flag once set stays set for the rest of the saved game.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"

class ManorHouseLevelMain : public LevelScript {
 public:
  // Even numbers set a flag, the odd one after each answers it in one byte.
  static constexpr int32_t kButlerSummoned = 22;
  static constexpr int32_t kAskButlerSummoned = 23;
  static constexpr int32_t kSolvedUG = 24;
  static constexpr int32_t kAskSolvedUG = 25;
  static constexpr int32_t kSolvedTR = 26;
  static constexpr int32_t kAskSolvedTR = 27;
  static constexpr int32_t kSecondFloorUnlocked = 28;
  static constexpr int32_t kAskSecondFloorUnlocked = 29;
  static constexpr int32_t kThirdFloorUnlocked = 30;
  static constexpr int32_t kAskThirdFloorUnlocked = 31;
  static constexpr int32_t kExitedTR = 32;
  static constexpr int32_t kAskExitedTR = 33;

  explicit ManorHouseLevelMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  bool wasbutlersummoned = false;
  bool solvedTR = false;
  bool solvedUG = false;
  bool secondFloorUnlocked = false;
  bool thirdFloorUnlocked = false;
  bool exitedTR = false;

  // The current level's main script asked at once (false when no manor level is loaded or
  // nothing answers); and a flag set the same way.
  static bool Ask(int32_t number);
  static void Set(int32_t number);
};
