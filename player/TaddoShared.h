#pragma once

// The common base of the hero's main script and of the level scripts that drive
// him in their own way: it ignores pause (the hero is never paused), tries a
// quip when a monster is killed, and stores the state number.

#include <cstdint>

#include "objects/CritterMain.h"

class Taddo;

class TaddoShared : public CritterMain {
 public:
  static constexpr int32_t kMessagePause = 9;
  static constexpr int32_t kMessageMonsterKilled = 11;

  explicit TaddoShared(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // The node as the hero, or null.
  Taddo* GetTaddo() const;
};
