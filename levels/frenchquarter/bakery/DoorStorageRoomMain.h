#pragma once

// The storage-room door the scale works: a little open while the hero stands on the
// scale, shut again when he steps off, fully open for good under the flour sack. Its
// state is saved.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class DoorStorageRoom : public Critter {};

class DoorStorageRoomMain : public CritterMain {
 public:
  enum State : int32_t { kShut = 0, kOpening = 1, kOpen = 2, kClosing = 3, kHeldPartly = 4 };
  static constexpr int32_t kMessagePartly = 20;
  static constexpr int32_t kMessageFully = 21;
  static constexpr int32_t kMessageClose = 22;
  static constexpr int32_t kTimerHold = 1;
  static constexpr float kPartlyFor = 0.5f;

  explicit DoorStorageRoomMain(TorvaSceneNode* node);

  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

 private:
  void SetSpeed(float speed);
  // False when it is open already.
  bool OpenFully();

  AssetHandle<AnimationClip> openClip_;
};
