#pragma once

// The docks' cymbals: a carried prop that, held on the use pad while the big pig sleeps,
// the hero clashes to wake the pig into its charge. Dropped next to the exit doors they
// go back home; regions see where they come to rest.

#include <cstdint>
#include <string>

#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"

class Cymbals : public CarriedObject {};

class CymbalsMain : public CarriedObjectMain {
 public:
  // To the hero's main script: he clashes what he holds.
  static constexpr int32_t kMessageHeroAttack = 25;
  // To the pig: the clash.
  static constexpr int32_t kMessagePigClash = 21;
  static constexpr float kDoorReach = 1.8f;

  explicit CymbalsMain(TorvaSceneNode* node);

  bool IsActivatable() override;
  void Activate() override;
  void Update() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Whether the hero's use button acts on these cymbals.
  bool IsActivationTarget() const;
};
