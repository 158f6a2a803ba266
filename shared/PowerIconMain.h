#pragma once

// A power icon: the pickup that teaches the hero a whammy power, named by its
// saved "powername". Touched, it grants the power, says so on screen, plays a
// jingle and counts as found in the area (each icon raises WhammysRemaining
// while it exists). RewardPowerIconMain is one a level hands out: hidden or
// shown by its saved "state", shown by message 23. HoldText keeps the on-screen
// text from running down for three seconds.

#include <cstdint>
#include <string>

#include "objects/CritterMain.h"

class PowerIconMain : public CritterMain {
 public:
  static constexpr int32_t kMessageTouched = 20;
  // Without the sound, the jingle and the text.
  static constexpr int32_t kMessageQuiet = 21;
  // Only the power and the count.
  static constexpr int32_t kMessageSilentGrant = 22;
  static constexpr uint32_t kMeshColour = 0xFF606060u;
  static constexpr Vector3 kGlowColour{0.698f, 0.31f, 0.902f};

  explicit PowerIconMain(TorvaSceneNode* node);
  ~PowerIconMain() override;

  // Without a hero an icon does nothing at all.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  // CritterMain's, then "powername"; a name the saved lines could not carry is refused,
  // so what is saved is what the icon grants.
  void LoadVariables(const TextData& section) override;

  std::string powerName;

 private:
  void Collect(bool loud);
  void CountFound();
};

class RewardPowerIconMain : public PowerIconMain {
 public:
  static constexpr int32_t kMessageShow = 23;

  explicit RewardPowerIconMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // The power icon's, then "state" (default 0) through SetState.
  void LoadVariables(const TextData& section) override;
  // The power icon's lines, then the state line.
  std::string SaveVariables() override;
  // 0 hides the node (itself only), 1 shows it.
  void SetState(int32_t newState) override;
};

class HoldText : public TorvaScript {
 public:
  static constexpr float kHoldSeconds = 3.0f;

  explicit HoldText(TorvaSceneNode* node);
  void OnTimer(int32_t id) override;
};
