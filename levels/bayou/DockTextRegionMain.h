#pragma once

// A prompt at a dock where the hero may leave his vehicle: when the fan boat or the
// shrimp sub drives in, the region's text stays on the HUD; the attack button (pressed
// anew on the pad, or the attack key held) then tells the vehicle to leave him at the
// dock the region names, and the prompt goes. Nothing else that enters shows it.

#include <cstdint>
#include <string>

#include "objects/TextRegionMain.h"

class DockTextRegionMain : public TextRegionMain {
 public:
  static constexpr const char* kFanBoatName = "fanboat";
  static constexpr const char* kSubName = "shrimpsub";
  // The pad's attack button.
  static constexpr int32_t kPadAttackButton = 14;
  // What each vehicle is sent, with the dock's name as a zero-terminated string.
  static constexpr int32_t kMessageFanBoatDock = 21;
  static constexpr int32_t kMessageSubDock = 20;

  explicit DockTextRegionMain(TorvaSceneNode* node);
  ~DockTextRegionMain() override;

  void Update() override;
  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;

  // The dock's name; from the level data, saved as "target".
  std::string target;
  // The last vehicle that drove in; empty until one has.
  std::string enteredName;

 private:
  static bool IsAttackDown();
};
