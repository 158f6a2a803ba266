#pragma once

// The arena's three train switches. Pulled by the hero at its use pad, a switch sends both
// trains along its path and shows three cameras, each for as long as its path lasts. A
// switch whose train hit the doll is used; the won battle locks all three (saved), and a
// locked switch shows itself pulled on every later load.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class GameCam;

class TrainSwitchMain : public CritterMain {
 public:
  enum State : int32_t { kStateUp = 0, kStatePulled = 1 };

  TrainSwitchMain(TorvaSceneNode* node, const char* camera1, const char* camera2, const char* camera3);
  ~TrainSwitchMain() override;

  bool IsActivatable() override;
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;
  void OnTimer(int32_t id) override;
  void SetState(int32_t newState) override;

  // The number this switch sends the trains, and the name of its use pad.
  virtual int32_t GetTrainMessage() const = 0;
  virtual const char* GetActivatorName() const = 0;

  // The seconds a camera's path lasts; 0 for no camera or one without a path.
  static float CameraPathSeconds(const GameCam* camera);

  AssetHandle<AnimationClip> downClip;
  std::string cameras[3];
  bool available = true;
  bool used = false;
  bool locked = false;

 private:
  // Shows the camera and posts the next timer after its path.
  void ShowCamera(int32_t index, int32_t timer);
};

class TrainSwitchAMain : public TrainSwitchMain {
 public:
  explicit TrainSwitchAMain(TorvaSceneNode* node);
  int32_t GetTrainMessage() const override { return 20; }
  const char* GetActivatorName() const override { return "activator_trainswitcha"; }
};

class TrainSwitchBMain : public TrainSwitchMain {
 public:
  explicit TrainSwitchBMain(TorvaSceneNode* node);
  int32_t GetTrainMessage() const override { return 21; }
  const char* GetActivatorName() const override { return "activator_trainswitchb"; }
};

class TrainSwitchCMain : public TrainSwitchMain {
 public:
  explicit TrainSwitchCMain(TorvaSceneNode* node);
  int32_t GetTrainMessage() const override { return 22; }
  const char* GetActivatorName() const override { return "activator_trainswitchc"; }
};

// The hatch the hero comes in by: open whenever the zone loads or he respawns; the battle
// closes it behind him and its end opens it.
class EntryHatchMain : public BasicDoorMain {
 public:
  explicit EntryHatchMain(TorvaSceneNode* node);
  ~EntryHatchMain() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
