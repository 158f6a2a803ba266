#pragma once

// The main tunnel, the sewers' hub: four wall switches open the armadillo chutes, start
// the reverse elevator and the water wheel and open the box gate; rock blocks bar
// passages until an explosion clears them. The zone script hints at standing blocks and
// switches not yet pulled.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "foundation/AssetCache.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "shared/SwitchMain.h"
#include "world/AnimationClip.h"

class SoundNode;

namespace maintunnel {

// The uncleared rock blocks of the zone. The zone script zeroes it on its first entry,
// which the load runs before the set-up message that lets each standing block count.
int32_t RockBlocksStanding();
void ResetRockBlocks();

}  // namespace maintunnel

class MainTunnelRegionMain : public LevelScript {
 public:
  explicit MainTunnelRegionMain(TorvaSceneNode* node);
  void OnEnter(TorvaSceneNode* node) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};

class DoorRockBlockMain : public CritterMain {
 public:
  enum State : int32_t { kStanding = 0, kCleared = 1 };
  // From an exploding chute armadillo: counted off the standing blocks.
  static constexpr int32_t kMessageBlownByDillo = 20;
  // From an exploding canister: the count stays.
  static constexpr int32_t kMessageBlownByCanister = 21;

  explicit DoorRockBlockMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  bool cleared = false;
};

class ReverseElevatorMain : public CritterMain {
 public:
  enum State : int32_t { kStill = 0, kStarting = 1, kRunning = 2 };

  explicit ReverseElevatorMain(TorvaSceneNode* node);
  ~ReverseElevatorMain() override;
  bool IsActivatable() override { return true; }
  void Activate() override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> activateClip;
  bool on = false;
  ChildLink<SoundNode> grind{GetNode()};
};

class WheelPlatformAMain : public CritterMain {
 public:
  enum State : int32_t { kStill = 0, kSpeedingUp = 1, kRunning = 2 };
  static constexpr float kRampSeconds = 3.0f;
  static constexpr float kPitchBelowFull = -1.25f;
  static constexpr float kFullSpeedSlack = 1.0e-4f;

  explicit WheelPlatformAMain(TorvaSceneNode* node);
  ~WheelPlatformAMain() override;
  bool IsActivatable() override { return true; }
  void Activate() override;
  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  bool on = false;
  ChildLink<SoundNode> wheelSound{GetNode()};
};

// Opened once by its switch, the gate locks open; until then a respawn or a load shuts it.
class SwitchBoxGateMain : public BasicDoorMain {
 public:
  explicit SwitchBoxGateMain(TorvaSceneNode* node);
  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class BoxGateHintRegionMain : public TorvaScript {
 public:
  explicit BoxGateHintRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void OnEnter(TorvaSceneNode* node) override;
};

class DoorRockBlockHintRegionMain : public TorvaScript {
 public:
  explicit DoorRockBlockHintRegionMain(TorvaSceneNode* node);
  void OnEnter(TorvaSceneNode* node) override;

  // The rock block hinted at.
  std::string target;
};

// The tunnel's one-shot wall switches: at the end of the pull each shows its camera for
// 3 s, the hero speaks its line, and the target is used.
class MainTunnelSwitchMain : public BasicWallSwitchMain {
 public:
  static constexpr int32_t kTimerCameraBack = 1;
  static constexpr float kCameraSeconds = 3.0f;

  MainTunnelSwitchMain(TorvaSceneNode* node, const char* camera, const char* line, bool matchAll);
  void OnAnimationFinished() override;
  void OnTimer(int32_t id) override;
  // Just before the target is used.
  virtual void BeforeTarget() {}

  const char* camera;
  const char* line;
};

class Switch_ArmorDilloChuteMain : public MainTunnelSwitchMain {
 public:
  explicit Switch_ArmorDilloChuteMain(TorvaSceneNode* node);
  void BeforeTarget() override { target = "Chute"; }
};

class Switch_ReverseElevatorMain : public MainTunnelSwitchMain {
 public:
  explicit Switch_ReverseElevatorMain(TorvaSceneNode* node);
};

class Switch_SwitchBoxGateMain : public MainTunnelSwitchMain {
 public:
  explicit Switch_SwitchBoxGateMain(TorvaSceneNode* node);
};

class Switch_WheelPlatformAMain : public MainTunnelSwitchMain {
 public:
  explicit Switch_WheelPlatformAMain(TorvaSceneNode* node);
};
