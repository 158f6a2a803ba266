#pragma once

// The manor's two ghost butlers. The busy butler waits at the ballroom's start once he has
// been summoned and walks his long path through the room when the hero steps into the start
// region; the hidden paths show round him. The tumbler-room butler comes down the stairs
// when the bell is rung, waits on the first floor, later stands on the third floor and walks
// the ghost path, which the ghost bridge shows round him. Four regions start and stop the
// two walks.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class BusyButlerMain : public CritterMain {
 public:
  enum State : int32_t { kStateAbsent = 0, kStateWaiting = 1, kStateSpitting = 2, kStateWalking = 3 };
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageStart = 20;
  static constexpr int32_t kMessageStop = 21;
  static constexpr int32_t kSpitTimer = 0;
  static constexpr float kSpitDelay = 4.0f;
  static constexpr float kOpacity = 0.4f;
  // Opacity per second.
  static constexpr float kFadeRate = 0.4f;
  static constexpr float kOpacityScale = 255.5f;
  static constexpr float kWalkRate = 0.35f;
  // Unlit, with the colour override.
  static constexpr uint32_t kGhostFlags = 0x210;
  static constexpr uint32_t kCueFlags = 0x20;
  static constexpr uint32_t kLoopFlags = 13;

  explicit BusyButlerMain(TorvaSceneNode* node);
  ~BusyButlerMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
  void Kill() override;

  // One step of the opacity towards its target, by the seconds given.
  void AdvanceOpacity(float seconds);

  AssetHandle<AnimationClip> ballroomClip;
  AssetHandle<AnimationClip> ballroomSolvedClip;
  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> glideClip;
  AssetHandle<AnimationClip> startClip;
  AssetHandle<AnimationClip> start2Clip;
  AssetHandle<AnimationClip> endClip;
  AssetHandle<AnimationClip> loogieClip;
  float opacity = kOpacity;
  float targetOpacity = kOpacity;
  Vector3 startPosition;
  Vector3 startDirection{0.0f, 0.0f, 1.0f};
  bool bothSolved = false;
  bool returnToStart = false;
  NodeLink ambientSound;

 private:
  void StopAmbient();
};

class ButlerTumblerRoomMain : public CritterMain {
 public:
  enum State : int32_t {
    kStateAbsent = 0,
    kStateDownstairs = 1,
    kStateFirstFloor = 2,
    kStateThirdFloor = 3,
    kStateGhostWalk = 4,
  };
  static constexpr int32_t kMessageRespawn = 2;
  static constexpr int32_t kMessageZoneLoaded = 6;
  static constexpr int32_t kMessageSummoned = 20;
  static constexpr int32_t kMessageWalk = 21;
  static constexpr int32_t kMessageBackToThirdFloor = 22;
  static constexpr int32_t kMessageStopAfterWalk = 23;
  static constexpr float kOpacity = 0.4f;
  static constexpr float kWalkRate = 0.38f;
  // The hero's power that sends the butler away once the third floor is open.
  static constexpr int32_t kBoomerangPower = 2;
  static constexpr uint32_t kUnlitFlag = 0x200;
  static constexpr uint32_t kCueFlags = 0x20;
  static constexpr uint32_t kLoopFlags = 13;

  explicit ButlerTumblerRoomMain(TorvaSceneNode* node);
  ~ButlerTumblerRoomMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // He saves nothing at all.
  std::string SaveVariables() override { return ""; }
  void SetState(int32_t newState) override;
  void Kill() override;

  // The colour override's size: the blur target's width and height by the factor, each
  // truncated and taken down to a multiple of 4.
  static void OverrideSize(int32_t sceneWidth, int32_t sceneHeight, float factor, int32_t& width, int32_t& height);

  AssetHandle<AnimationClip> downstairsClip;
  AssetHandle<AnimationClip> thirdFloorIdleClip;
  AssetHandle<AnimationClip> ghostPathClip;
  bool stopAfterPath = false;
  NodeLink ambientSound;

 private:
  void StopAmbient();
};

// The ballroom's start region: stepping in starts the busy butler's walk, stepping out asks
// him to stop at its end.
class ButlerStartRegionMain : public TorvaScript {
 public:
  explicit ButlerStartRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  void OnExit(TorvaSceneNode* node) override;
};

class ButlerResetRegionMain : public TorvaScript {
 public:
  explicit ButlerResetRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
};

// The third floor's regions, for the hero only: the ghost walk starts, or he goes back.
class ButlerStartTumblerRegionMain : public TorvaScript {
 public:
  explicit ButlerStartTumblerRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
};

class ButlerResetTumblerRegionMain : public TorvaScript {
 public:
  explicit ButlerResetTumblerRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
};
