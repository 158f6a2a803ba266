#pragma once

// The script of a heavy carried object: a carried object whose node is marked heavy,
// that becomes solid once it has landed, and whose pick-up puts the hero into his
// heavy-carry state.

#include <cstdint>

#include "objects/CarriedObjectMain.h"

class HeavyObjectMain : public CarriedObjectMain {
 public:
  // The hero's state script pushed at pick-up.
  static constexpr const char* kCarryScript = "TaddoCarryHeavy";

  explicit HeavyObjectMain(TorvaSceneNode* node);
  ~HeavyObjectMain() override;

  // Becomes collidable on the frame it lands.
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
