#pragma once

// The carnival's level-main script: the two houses the hero has solved. The zones ask
// and set them by number; a flag once set stays set.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"

class CarnivalLevelMain : public LevelScript {
 public:
  // Even numbers set a flag, the odd one after each answers it in one byte.
  static constexpr int32_t kScareHouseSolved = 22;
  static constexpr int32_t kAskScareHouseSolved = 23;
  static constexpr int32_t kHouseOMirrorsSolved = 24;
  static constexpr int32_t kAskHouseOMirrorsSolved = 25;

  explicit CarnivalLevelMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  bool solvedSH = false;
  bool solvedHOM = false;
};
