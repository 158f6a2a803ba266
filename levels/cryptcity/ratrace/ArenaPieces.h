#pragma once

// The pieces of the rodeo's arena the boss drives: the floor sections that collapse
// after her hits, the ramps out that show once she is beaten (their state saved), and
// her collapsed figure, a door whose opening is her collapse.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class FloorHoleMain : public CritterMain {
 public:
  enum State : int32_t { kStanding = 0, kCollapsing = 1 };
  static constexpr int32_t kCollapse = 20;
  static constexpr int32_t kRestore = 21;

  explicit FloorHoleMain(TorvaSceneNode* node);
  ~FloorHoleMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> fallClip;
};

// Both ramps: hidden in state 0, shown in state 1; 20 shows them.
class ArenaRampMain : public CritterMain {
 public:
  static constexpr int32_t kShow = 20;

  explicit ArenaRampMain(TorvaSceneNode* node);
  ~ArenaRampMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;
};

class EntranceRampMain : public ArenaRampMain {
 public:
  using ArenaRampMain::ArenaRampMain;
};

class ExitRampMain : public ArenaRampMain {
 public:
  using ArenaRampMain::ArenaRampMain;
};

class MrsGCollapsedMain : public BasicDoorMain {
 public:
  explicit MrsGCollapsedMain(TorvaSceneNode* node);
  ~MrsGCollapsedMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
