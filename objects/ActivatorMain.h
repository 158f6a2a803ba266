#pragma once

// The script of a use pad: a flat model on the ground in front of a door, a
// switch or a machine. While the hero stands on it the pad lights up and
// tells him which critter the use button acts on ("!" when that critter
// cannot be used, and the pad shows its bad look). A pad can fade out and
// then remove itself or stay hidden.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"

class ActivatorMain : public CritterMain {
 public:
  enum State : int32_t { kStateOff = 0, kStateBad = 1, kStateOn = 2, kStateFading = 3, kStateHidden = 4 };

  // 6 is the use message that a switch or trigger passes on; the pad links
  // itself to its target with 7.
  static constexpr int32_t kMessageUse = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageFadeOut = 20;
  static constexpr int32_t kMessageKill = 21;
  static constexpr int32_t kMessageFadeAndHide = 22;
  // The hero is on the pad while his squared distance to it is below this (0.16 units).
  static constexpr float kReachSquared = 0.0256f;
  // Opacity lost per second while fading.
  static constexpr float kFadeRate = 0.5f;

  explicit ActivatorMain(TorvaSceneNode* node);
  ~ActivatorMain() override;

  bool IsActivatable() override { return true; }
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Only "target"; the state is worked out again each frame.
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  // A pad the hero stands on takes his target with it.
  void Kill() override;

  // A pad that is not enabled is always bad.
  bool enabled = true;
  // After the fade: hide (state 4) instead of removing the script.
  bool hideAfterFade = false;
  float alpha = 1.0f;
  // Instance name of the critter the pad activates.
  std::string target;

 private:
  void FadeOut();
  // Looks and hero target for the new state g (0, 1 or 2), then the state.
  void ShowState(int32_t g);
};

// The hero's activator target: empty, "!" or the name of the critter to activate.
void SetActivatorTarget(const std::string& text);
