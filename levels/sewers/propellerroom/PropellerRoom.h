#pragma once

// The propeller room: four vents drive a huge propeller, each with a heat shimmer over it.
// Each vent switch shuts its vent and the propeller slows by a quarter of its speed; once
// all are shut it stops, and the drop switch lets it fall. The drop solves the room and,
// after a cheer, sends the hero to Ethel's lab. An elevator with its switch and four
// frogger platforms complete the room.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "shared/SwitchMain.h"
#include "world/AnimationClip.h"

class SoundNode;

class PropellerMain : public CritterMain {
 public:
  enum State : int32_t { kTurning = 0, kStopped = 1, kFalling = 2, kDropped = 3 };
  // Argument: the vent letter as a character.
  static constexpr int32_t kMessageVentOff = 20;
  // Argument: a bool that receives whether any vent, or all, are shut.
  static constexpr int32_t kMessageAnyVentOff = 21;
  static constexpr int32_t kMessageAllVentsOff = 22;
  static constexpr int32_t kTimerStopped = 0;
  static constexpr int32_t kTimerCelebrate = 1;
  static constexpr int32_t kTimerLeave = 2;
  static constexpr float kFullSpeed = 2.0f;
  static constexpr float kDeceleration = 0.1f;
  static constexpr const char* kPadName = "activator_switch_propeller";

  explicit PropellerMain(TorvaSceneNode* node);
  ~PropellerMain() override;

  bool IsActivatable() override { return state == kStopped; }
  void Activate() override;
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // 0.5 for each vent still running.
  float ComputeTargetSpeed() const;
  // The shimmer of the region "shimmer<letter>" shown or hidden; nothing when the region
  // or its shimmer is missing.
  static void ShowShimmer(char letter, bool shown);
  bool AllVentsOff() const { return ventAOff && ventBOff && ventCOff && ventDOff; }
  bool AnyVentOff() const { return ventAOff || ventBOff || ventCOff || ventDOff; }
  SoundNode* GetSound() const { return sound.Get(); }

  bool ventAOff = false;
  bool ventBOff = false;
  bool ventCOff = false;
  bool ventDOff = false;
  bool slowing = false;
  float targetSpeed = kFullSpeed;
  int32_t slowDowns = 0;
  ChildLink<SoundNode> sound{GetNode()};
  AssetHandle<AnimationClip> fallClip;

 private:
  void UpdatePitch();
  float AnimationSpeed() const;
};

// A vent switch: one-shot; at the end of its pull the propeller hears its letter.
class Switch_ShimmerMain : public BasicWallSwitchMain {
 public:
  Switch_ShimmerMain(TorvaSceneNode* node, char ventLetter);
  void OnAnimationFinished() override;

  char letter;
};

class Switch_ShimmerAMain : public Switch_ShimmerMain {
 public:
  explicit Switch_ShimmerAMain(TorvaSceneNode* node) : Switch_ShimmerMain(node, 'A') {}
};
class Switch_ShimmerBMain : public Switch_ShimmerMain {
 public:
  explicit Switch_ShimmerBMain(TorvaSceneNode* node) : Switch_ShimmerMain(node, 'B') {}
};
class Switch_ShimmerCMain : public Switch_ShimmerMain {
 public:
  explicit Switch_ShimmerCMain(TorvaSceneNode* node) : Switch_ShimmerMain(node, 'C') {}
};
class Switch_ShimmerDMain : public Switch_ShimmerMain {
 public:
  explicit Switch_ShimmerDMain(TorvaSceneNode* node) : Switch_ShimmerMain(node, 'D') {}
};

// The drop switch: usable only once every vent is shut. The propeller is looked up by
// name each time, never kept.
class Switch_PropellerMain : public BasicWallSwitchMain {
 public:
  explicit Switch_PropellerMain(TorvaSceneNode* node);
  bool IsActivatable() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

class ElevatorPropellorRoomMain : public CritterMain {
 public:
  enum State : int32_t { kStanding = 0, kRunning = 1 };
  static constexpr int32_t kTimerControlBack = 0;

  explicit ElevatorPropellorRoomMain(TorvaSceneNode* node);
  bool IsActivatable() override { return true; }
  void Activate() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  bool on = false;
};

class Switch_ElevatorPropellorRoomMain : public BasicWallSwitchMain {
 public:
  explicit Switch_ElevatorPropellorRoomMain(TorvaSceneNode* node);
};

// The frogger platforms: their models' clips move them; the scripts only make them obey
// pause and resume.
class FroggerPlatformsScript : public CritterMain {
 public:
  explicit FroggerPlatformsScript(TorvaSceneNode* node);
};
class PlatformsAMain : public FroggerPlatformsScript {
 public:
  explicit PlatformsAMain(TorvaSceneNode* node) : FroggerPlatformsScript(node) {}
};
class PlatformsBMain : public FroggerPlatformsScript {
 public:
  explicit PlatformsBMain(TorvaSceneNode* node) : FroggerPlatformsScript(node) {}
};
class PlatformsCMain : public FroggerPlatformsScript {
 public:
  explicit PlatformsCMain(TorvaSceneNode* node) : FroggerPlatformsScript(node) {}
};
class PlatformsDMain : public FroggerPlatformsScript {
 public:
  explicit PlatformsDMain(TorvaSceneNode* node) : FroggerPlatformsScript(node) {}
};

class PropellerRoomRegionMain : public LevelScript {
 public:
  explicit PropellerRoomRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};
