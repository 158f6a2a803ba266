#pragma once

// The trigger regions inside the square's five stores. The hero walking in vanishes into
// the store; with the item the store takes he comes out with its reward after a pause,
// with anything else he is thrown out. Each trade sets the store's flag in the level
// script.

#include <cstdint>

#include "scene/TorvaScript.h"

class Taddo;

struct StoreSettings {
  const char* camera;
  const char* locator;
  const char* dialogue;
  const char* item;  // the carried node's exact name
  bool hidesOthers;
  float tradePause;
  const char* tradeSound;  // null: the jazz club pushes its song instead
  int32_t levelMessage;
  const char* thrownOutSound;
};

class StoreRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kTimerTrade = 0;
  static constexpr int32_t kTimerThrowOut = 1;
  static constexpr float kThrowOutDelay = 0.1f;

  StoreRegionMain(TorvaSceneNode* node, const StoreSettings& settings);

  void OnEnter(TorvaSceneNode* node) override;
  void OnTimer(int32_t id) override;

 protected:
  virtual bool IsJazzClub() const { return false; }
  // The store's part of the trade once the hero is out of sight.
  virtual void FinishTrade(Taddo& hero) = 0;
  virtual void OnThrownOut(Taddo& /*hero*/) {}

  const StoreSettings& settings_;
};

class MovieTheaterRegionMain : public StoreRegionMain {
 public:
  explicit MovieTheaterRegionMain(TorvaSceneNode* node);

 protected:
  void FinishTrade(Taddo& hero) override;
};

class BurlesqueClubRegionMain : public StoreRegionMain {
 public:
  explicit BurlesqueClubRegionMain(TorvaSceneNode* node);

 protected:
  void FinishTrade(Taddo& hero) override;
};

class CostumeBallRegionMain : public StoreRegionMain {
 public:
  explicit CostumeBallRegionMain(TorvaSceneNode* node);

 protected:
  void FinishTrade(Taddo& hero) override;
  void OnThrownOut(Taddo& hero) override;
};

class PawnShopRegionMain : public StoreRegionMain {
 public:
  explicit PawnShopRegionMain(TorvaSceneNode* node);

 protected:
  void FinishTrade(Taddo& hero) override;
};

class JazzClubRegionMain : public StoreRegionMain {
 public:
  explicit JazzClubRegionMain(TorvaSceneNode* node);

 protected:
  bool IsJazzClub() const override { return true; }
  void FinishTrade(Taddo& hero) override;
};
