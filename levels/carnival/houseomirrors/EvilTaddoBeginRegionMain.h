#pragma once

// The region at the mirror room's door that starts the fight with the boss ("evilTaddo"):
// the hero's entry closes the battle doors and, a second later, starts the boss. The first
// time the boss's entrance is shown on two cameras; after a death the fight starts again
// without them. It is the boss's controller: he tells it when his taunt is over and when
// he is beaten, and then the doors open for good, the big mirror breaks and the zone's
// music comes back.

#include <cstdint>

#include "scene/TorvaScript.h"

class Critter;

class EvilTaddoBeginRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageReset = 6;
  // From the boss.
  static constexpr int32_t kMessageTauntEnded = 21;
  static constexpr int32_t kMessageBossDefeated = 22;
  // To the boss.
  static constexpr int32_t kBossController = 7;
  static constexpr int32_t kBossStart = 23;
  // To the doors, the mirror and the arrival locators.
  static constexpr int32_t kDoorsClose = 21;
  static constexpr int32_t kDoorsOpenAndLock = 25;
  static constexpr int32_t kMirrorOpen = 20;
  static constexpr int32_t kLocatorsBossDefeated = 26;
  // The boss starts this long after the doors close.
  static constexpr int32_t kStartTimer = 0;
  static constexpr float kStartDelay = 1.0f;

  explicit EvilTaddoBeginRegionMain(TorvaSceneNode* node);
  ~EvilTaddoBeginRegionMain() override;

  void OnEnter(TorvaSceneNode* node) override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Set by the hero's entry, cleared by a respawn or a reset.
  bool triggered = false;
  // Cleared when the boss's taunt ends; never set again in the zone's life.
  bool firstTime = true;
};
