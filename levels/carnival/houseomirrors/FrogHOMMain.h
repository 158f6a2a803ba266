#pragma once

// The pit frog of the evil hero's waves: it hunts the hero from the moment it is made,
// and a respawn or a zone reset takes it away for good, unrewarded.

#include <cstdint>

#include "shared/PitFrogMain.h"

class FrogHOMMain : public PitFrogMain {
 public:
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  static constexpr int32_t kStartState = kStateChasing;

  // Chasing and updating from the start.
  explicit FrogHOMMain(TorvaSceneNode* node);

  // 2 and 6: the base's handling, then gone without telling the hero.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
