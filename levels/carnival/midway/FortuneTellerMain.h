#pragma once

// The fortune teller's booth and the coins the midway's games hand out. Each coin the
// hero brings lights the booth and tells a fortune; the fifth opens the booth's door
// and the critter linked to the teller. A HUD counter shows the coins still missing.

#include <cstdint>
#include <string>

#include "objects/BasicDoorMain.h"
#include "objects/CarriedObject.h"
#include "objects/CarriedObjectMain.h"
#include "player/NodeLink.h"
#include "render/assets/SpriteImage.h"
#include "ui/UINode.h"

class BitmapFont;
class LightNode;

class FortuneCoin : public CarriedObject {};

class FortuneCoinMain : public CarriedObjectMain {
 public:
  static constexpr int32_t kMessageCoinIn = 20;

  explicit FortuneCoinMain(TorvaSceneNode* node);

  // After the insert clip: the booth opens and the coin goes.
  void OnAnimationFinished() override;

  bool inserting = false;
};

class FortuneTellerMain : public BasicDoorMain {
 public:
  static constexpr int32_t kCoinsNeeded = 5;
  static constexpr const char* kCoinType = "fortunecoin";
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageHeroArrived = 15;
  // Argument: an int32_t that receives the coins still missing.
  static constexpr int32_t kMessageMissingCoins = 26;
  static constexpr int32_t kReleaseTimer = 0;
  static constexpr float kShortHold = 0.1f;
  static constexpr float kHatchHold = 2.0f;

  explicit FortuneTellerMain(TorvaSceneNode* node);
  ~FortuneTellerMain() override;

  bool IsActivatable() override { return true; }
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The coins still missing for that count: never below 0, never above 5.
  static int32_t MissingCoins(int32_t count);
  // "fortune0" .. "fortune5"; counts outside 0..5 take the nearest.
  static std::string FortuneKey(int32_t count);
  // The on-screen text cleared, then the fortune of the count.
  void ShowFortune() const;

  std::string linkedName;
  int32_t coinCount = 0;
  NodeLink lightNode;
  NodeLink hudNode;

 private:
  LightNode* Light() const;
  void SetLightOn(bool on);
};

class FortuneTellerDoorMain : public BasicDoorMain {
 public:
  explicit FortuneTellerDoorMain(TorvaSceneNode* node);
};

// The coins still missing, asked of "fortuneteller" each frame it is drawn.
class FortuneCoinHud : public UINode {
 public:
  static constexpr int32_t kIconX = 100;
  static constexpr int32_t kIconY = 885;
  static constexpr float kTextX = 250.0f;
  static constexpr float kTextY = 900.0f;
  static constexpr float kTextScale = 2.0f;

  FortuneCoinHud();
  ~FortuneCoinHud() override;

  void LateUpdate() override;
  void Render(const Matrix4& world) override;

  // What the teller answers; -1 without a teller.
  static int32_t AskMissingCoins();

  BitmapFont* font = nullptr;
  SpriteImage icon;
};
