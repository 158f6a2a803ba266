#pragma once

// The mausoleum's zone script, its bell, the two ringers that strike it and the exit slab.
// While at least one urn points its beam at the bell, the bell keeps a ringing loop going,
// faster the more urns aim at it; while the lantern is lit each tick has the next ringer
// strike it. A strike with all three urns aimed and the lantern lit solves the puzzle: the
// crypt shakes, the slab opens 5 s later and the hero celebrates 4 s after that.
//
// Bell states: 0 waiting, 1 solved (shaking), 2 slab open. Slab states: 0 shut, 1 open.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class GwistlethorpeMausoleumRegionMain : public LevelScript {
 public:
  explicit GwistlethorpeMausoleumRegionMain(TorvaSceneNode* node);
  ~GwistlethorpeMausoleumRegionMain() override;

  // The first entry wakes the zone's moles.
  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};

class BellMain : public CritterMain {
 public:
  enum State : int32_t { kWaiting = 0, kSolved = 1, kDoorOpened = 2 };
  static constexpr int32_t kRingTimer = 0;
  static constexpr int32_t kDoorTimer = 1;
  static constexpr int32_t kEndTimer = 2;
  static constexpr float kRingSeconds = 3.0f;
  static constexpr float kDoorSeconds = 5.0f;
  static constexpr float kEndSeconds = 4.0f;
  static constexpr float kCrumbleBlend = 5.0f;
  static constexpr float kShakeMagnitude = 1.0f;
  static constexpr float kShakeSeconds = -1.0f;
  static constexpr int32_t kUrnCount = 3;
  static constexpr int32_t kOpenCryptEvent = 10;
  static constexpr float kSwarmBurnOut = 0.001f;

  explicit BellMain(TorvaSceneNode* node);
  ~BellMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnTimer(int32_t id) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  // All three urns aimed and the lantern lit.
  bool IsSolved();
  // Seconds to the next tick with this many urns aimed.
  static float RingInterval(int32_t aimed);

  int32_t aimedCount = 0;
  AssetHandle<AnimationClip> ringFromLeft;
  AssetHandle<AnimationClip> ringFromRight;
  // Found on first need; gone if the zone loses them.
  NodeLink leftRinger;
  NodeLink rightRinger;
  NodeLink lantern;
  int32_t nextRinger = 0;
  bool done = false;

 private:
  void FindPieces();
  void Strike(TorvaScript* sender);
  void RunSolve();
};

class BellRingerMain : public CritterMain {
 public:
  static constexpr int32_t kStrikeTimer = 0;
  static constexpr float kStrikeDelay = 0.15f;

  explicit BellRingerMain(TorvaSceneNode* node);
  ~BellRingerMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnTimer(int32_t id) override;

  AssetHandle<AnimationClip> ringClip;
  NodeLink bell;
};

// Both ringers swing the same clip.
class BellRingerLeftMain : public BellRingerMain {
 public:
  explicit BellRingerLeftMain(TorvaSceneNode* node);
};
class BellRingerRightMain : public BellRingerMain {
 public:
  explicit BellRingerRightMain(TorvaSceneNode* node);
};

class DoorExitMain : public CritterMain {
 public:
  enum State : int32_t { kShut = 0, kOpen = 1 };

  explicit DoorExitMain(TorvaSceneNode* node);
  ~DoorExitMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;

  AssetHandle<AnimationClip> openClip;
};
