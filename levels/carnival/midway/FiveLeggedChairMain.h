#pragma once

// The chair the caged gator holds up: its death drops it, with its own camera while the
// hero waits hidden, and only then does the chair take part in collisions.

#include "objects/BasicDoorMain.h"

class FiveLeggedChairMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageDrop = 20;

  explicit FiveLeggedChairMain(TorvaSceneNode* node);
  ~FiveLeggedChairMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // A chair that has dropped, or was saved so, collides; one still held up does not.
  void SetState(int32_t newState) override;

 private:
  void GiveHeroBack();
  bool holdingHero_ = false;
};
