#pragma once

// After the explosion: the hero carries the gas can to the steamroller, whose cutscene
// flattens Reggie's wreckage and breaks through the wall to the square.

#include <cstdint>

#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "objects/CutsceneDriver.h"
#include "objects/HeavyObject.h"
#include "objects/HeavyObjectMain.h"
#include "player/NodeLink.h"

class CanGas : public HeavyObject {};

class CanGasMain : public HeavyObjectMain {
 public:
  static constexpr float kGlowSize = 0.025f;
  explicit CanGasMain(TorvaSceneNode* node);
  ~CanGasMain() override;
};

class SteamRollerMain : public CritterMain {
 public:
  // To the hero's heavy-carry state: drop what you carry.
  static constexpr int32_t kMessageDrop = 23;
  static constexpr const char* kCutscene = "TaddoSteamrollerCutscene";

  explicit SteamRollerMain(TorvaSceneNode* node);
  ~SteamRollerMain() override;

  // Only the gas can in the hero's hands starts it.
  bool IsActivatable() override;
  void Activate() override;
};

class TaddoSteamrollerCutscene : public CutsceneDriver {
 public:
  enum Actor : int32_t { kActorCamera = 0, kActorHero = 1, kActorCan = 2, kActorWreckage = 3, kActorRoller = 4, kActorFlat = 6 };
  static constexpr int32_t kStepCount = 11;
  // The step that opens the wall.
  static constexpr int32_t kWallStep = 9;
  static constexpr int32_t kFlatStep = 6;

  explicit TaddoSteamrollerCutscene(TorvaSceneNode* node);

  void OnStepAnimationFinished(int32_t actor) override;
  void Begin() override;
  void End() override;
  void PlayStep(int32_t step) override;

  NodeLink hero;
  NodeLink canGas;
  NodeLink wreckage;
  NodeLink roller;
  NodeLink wall;
  NodeLink flatReggie;
  bool savedWhammyReady = false;
};

class WallBlockingSquareMain : public BasicDoorMain {
 public:
  explicit WallBlockingSquareMain(TorvaSceneNode* node);
  ~WallBlockingSquareMain() override;
};
