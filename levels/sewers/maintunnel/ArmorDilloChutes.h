#pragma once

// The main tunnel's armadillo chutes. Opened by their wall switch, each keeps up to
// MAINTUNNEL_DILLOS_PER_CHUTE killer armadillos out, releasing the next one
// MAINTUNNEL_DILLO_REGEN_TIME seconds after a place frees. A chute armadillo tells its chute
// once when it ends, and its explosion also clears the rock blocks it reaches.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "shared/KillerDilloMain.h"
#include "world/AnimationClip.h"

class ArmorDilloChuteMain : public CritterMain {
 public:
  enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2 };
  // From one of its armadillos: a place is free.
  static constexpr int32_t kMessageDilloGone = 20;
  static constexpr const char* kDilloName = "chuteKillerDillo";

  explicit ArmorDilloChuteMain(TorvaSceneNode* node);
  ~ArmorDilloChuteMain() override;
  bool IsActivatable() override { return true; }
  void Activate() override;
  void Update() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> openClip;
  int32_t dillosOut = 0;
  float releaseCountdown = 0.0f;
  bool open = false;

 private:
  void Release();
};

class ChuteKillerDilloMain : public KillerDilloMain {
 public:
  static constexpr int32_t kMessageChute = 7;
  static constexpr int32_t kMessageStart = 22;
  static constexpr float kLooseRadius = 1000.0f;

  explicit ChuteKillerDilloMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  std::string SaveVariables() override { return {}; }

  // Its chute's critter name, looked up at each use: the chute may go first.
  std::string chuteName;

 private:
  // Tells the chute its place is free, once.
  void FreePlace();
};
