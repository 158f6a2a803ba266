#pragma once

// The arena's two toy trains, "train_aa" and "train_ab". A switch sends both along one of
// three paths (each a clip that carries the train through the arena from the origin); a
// train that crunches into the doll with the hero aboard and the crash region armed hurts
// her. The trains keep one count of how many of them stand still: when both do, the
// switches may be pulled again. They save nothing.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class TrainMain : public CritterMain {
 public:
  enum State : int32_t { kStateUnplaced = -1, kStateStopped = 0 };
  // The distance from the train's "move" bone within which the hero rides it into her.
  static constexpr float kCrashReach = 2.0f;
  // How far from the "move" bone a hero standing on a platform counts as riding the deck.
  static constexpr float kDeckReach = 0.4f;

  TrainMain(TorvaSceneNode* node, const char* path1, const char* path2, const char* path3);
  ~TrainMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void SetState(int32_t newState) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The stopped trains, shared by both; every train made sets it back to 0.
  static int32_t StoppedTrains();
  static void ResetStoppedTrains();

  AssetHandle<AnimationClip> paths[3];
  bool crunchArmed = false;
  // The collision flag the crash region last sent.
  bool collisionFlag = true;

 private:
  bool RiderAboard() const;
  void Crunch();
};

class Train_AaMain : public TrainMain {
 public:
  explicit Train_AaMain(TorvaSceneNode* node);
};

class Train_AbMain : public TrainMain {
 public:
  explicit Train_AbMain(TorvaSceneNode* node);
};
