#pragma once

// The oven: while the hero is in the bakery it bakes a gingerdead man 1 s after he
// enters and then every 5 s, in waves of up to three, each sent to roam one of three
// places; the conveyor runs while one rides out. After the blender's attack it bakes no
// more, and that is saved ("nomorecookies").

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "scene/SoundNode.h"
#include "world/AnimationClip.h"

class Conveyor;

class OvenMain : public CritterMain, public SoundNodeOwner {
 public:
  static constexpr int32_t kMessageNoMore = 20;
  static constexpr int32_t kMessageRiderOut = 21;
  static constexpr int32_t kMessageConveyorStop = 22;
  static constexpr int32_t kMessageConveyorStart = 23;
  // Argument: the dead man's node.
  static constexpr int32_t kMessageManDied = 24;
  static constexpr int32_t kTimerBake = 0;
  static constexpr float kFirstBake = 1.0f;
  static constexpr float kBakeInterval = 5.0f;
  static constexpr int32_t kWave = 3;
  static constexpr float kSpawnAhead = 1.5f;
  static constexpr float kConveyorSpeed = -1.0f;
  static constexpr uint32_t kConveyorSoundFlags = 13;

  explicit OvenMain(TorvaSceneNode* node);
  ~OvenMain() override;

  void Activate() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // The program-wide number of the next man's name.
  static int32_t& NameCounter();

  bool mayBake = false;
  bool noMoreCookies = false;
  int32_t riding = 0;
  std::deque<Vector3> freePlaces;
  // The place each baked man took from the queue, by node; only these go back.
  std::map<const TorvaSceneNode*, Vector3> takenPlaces;

  // The belt's sound stands under no node: it tells the oven when it goes.
  void ForgetSoundNode(SoundNode* node) override;
  SoundNode* GetConveyorSound() const { return conveyorSound_; }
  Conveyor* GetConveyor() const;

 private:
  void Bake();
  void StopConveyor();
  void StartConveyor();

  AssetHandle<AnimationClip> doorClip_;
  SoundNode* conveyorSound_ = nullptr;
};
