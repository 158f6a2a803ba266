#pragma once

// The hero takes the game's first power icon. The icon learns of it at the clip's
// "trigger_pickupicon" event, or at the end when that never came (a skip), so the
// power is always granted once. The end prepares the music of the meeting with
// Vexmo.

#include <cstdint>
#include <string>

#include "objects/CutsceneDriver.h"
#include "player/NodeLink.h"

class FirstZumboIconCutscene : public CutsceneDriver {
 public:
  static constexpr int32_t kStepCount = 1;
  static constexpr int32_t kActorHero = 1;
  static constexpr const char* kIconName = "pinPowerIcon";
  static constexpr const char* kPickupEvent = "trigger_pickupicon";
  // The icon's quiet pickup and its silent grant.
  static constexpr int32_t kMessagePickup = 21;
  static constexpr int32_t kMessageGrant = 22;

  explicit FirstZumboIconCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void OnAnimationEvent(int32_t actor, const std::string& name, float value, float oldValue, int32_t bone) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  // Forgotten once told.
  NodeLink icon;

 private:
  void TellIcon(int32_t message);
};
