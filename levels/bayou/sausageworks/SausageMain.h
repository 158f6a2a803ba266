#pragma once

// The sausage the maker squirts out. It falls; landing anywhere bursts it, but
// dropping onto the "sausagecatcher" solves the works: the level hears it, the
// machines stop, every critter of the works is removed and, three seconds on the
// catcher's camera later, the hero stands at "locator_taddoFinished" and celebrates.

#include <cstdint>

#include "objects/CritterMain.h"

class SausageMain : public CritterMain {
 public:
  static constexpr int32_t kFinishTimer = 0;
  static constexpr float kFinishDelay = 3.0f;
  // To the level script: the sausage is found.
  static constexpr int32_t kMessageSausageFound = 24;
  // To the switches' use pads (they fade) and to the critters (they leave).
  static constexpr int32_t kMessagePadFade = 20;
  static constexpr int32_t kMessageCritterRemove = 26;

  explicit SausageMain(TorvaSceneNode* node);

  // Falls; bursts on the frame it lands unless caught.
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;

  bool caught = false;
};
