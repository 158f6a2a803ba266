#pragma once

// The hero of the show's demo-selection scene: he jumps down from the bookshelf (state 0,
// the clip carries the whole jump from the origin), plays the selection idle (1), then
// stands at "locator_taddoselect" idling, with an ambient idle after every few loops (2).
// A camera wrapper that registers itself (message 7) hears 23 when the jump ends.

#include <cstdint>

#include "objects/CritterMain.h"
#include "scene/ScriptRef.h"

class E3WrapperTaddoMain : public CritterMain {
 public:
  static constexpr int32_t kStateJump = 0;
  static constexpr int32_t kStateSelectionIdle = 1;
  static constexpr int32_t kStateIdling = 2;
  static constexpr int32_t kMessageJumpDone = 23;

  explicit E3WrapperTaddoMain(TorvaSceneNode* node);
  ~E3WrapperTaddoMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Idle loops before the next ambient idle: MIN + random mod (MAX - MIN) of the shop's
  // ambient idle settings, MIN when MAX is not above it.
  static int32_t DrawIdleCount(uint32_t random);

  int32_t GetIdleCount() const { return idleCount_; }
  TorvaScript* GetCameraWrapper() const { return cameraWrapper_.Get(); }

 private:
  void PlayOnce(const AssetHandle<AnimationClip>& clip);

  ScriptRef cameraWrapper_;
  int32_t idleCount_ = 0;
  AssetHandle<AnimationClip> jumpClip_;
  AssetHandle<AnimationClip> selectionIdleClip_;
};
