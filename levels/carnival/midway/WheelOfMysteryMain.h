#pragma once

// The wheel of mystery: its switch spins it, it slows and stops on one of 12 sectors.
// Three sectors give the mystery coin the first time, then an extra life; the other
// nine let out a frog, and while one lives the room's doors stay shut.

#include <array>
#include <cstdint>
#include <string>

#include "objects/CritterMain.h"
#include "shared/ExtraLifeMain.h"
#include "shared/PitFrogMain.h"
#include "shared/SwitchMain.h"

class WheelOfMysteryMain : public CritterMain {
 public:
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kMessageLink = 7;
  static constexpr int32_t kMessageFrogAppeared = 20;
  static constexpr int32_t kMessageFrogGone = 21;
  static constexpr int32_t kCameraTimer = 0;
  static constexpr int32_t kSectors = 12;
  // Clip seconds between the clip's start and the start of sector 0.
  static constexpr float kSectorOffset = 3.93f;
  static constexpr float kSlowdown = 0.75f;
  // 1: the coin, or an extra life once the coin is won; 0: a frog.
  static constexpr std::array<int32_t, kSectors> kPrizes{0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};

  explicit WheelOfMysteryMain(TorvaSceneNode* node);
  ~WheelOfMysteryMain() override;

  bool IsActivatable() override;
  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The sector under the pointer at the clip time: the time less the offset wrapped into
  // [0, duration), in twelfths of the duration; -1 for a clip without length.
  static int32_t SectorAt(float clipTime, float duration);

  float duration = 0.0f;
  int32_t frogs = 0;
  std::string link;
  std::string lastPrize;
  int32_t lastSector = -1;
  // Saved as "DidCoin".
  bool didCoin = false;

 private:
  void Stop(int32_t sector);
  void SpawnPrize(bool extraLife);
};

// Usable only when the wheel it spins is.
class switch_wheelOfMysteryMain : public BasicWallSwitchMain {
 public:
  explicit switch_wheelOfMysteryMain(TorvaSceneNode* node);
  ~switch_wheelOfMysteryMain() override;
  bool IsActivatable() override;
};

// A frog the wheel let out: it keeps the doors shut while it lives and goes when the hero dies.
class FrogOfMysteryMain : public PitFrogMain {
 public:
  explicit FrogOfMysteryMain(TorvaSceneNode* node);
  ~FrogOfMysteryMain() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;

 private:
  bool toldWheel_ = false;
};

class ExtraLifeOfMysteryMain : public ExtraLifeMain {
 public:
  explicit ExtraLifeOfMysteryMain(TorvaSceneNode* node);
  ~ExtraLifeOfMysteryMain() override;
  // Collected, it goes, so the wheel may spin again.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
};
