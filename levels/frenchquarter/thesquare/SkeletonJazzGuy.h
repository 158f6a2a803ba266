#pragma once

// The skeleton jazz musician at the museum gate and the gate itself. Without the right horn
// he talks (the first time in a cutscene that says he will not open), an ordinary horn he
// lets the hero play badly, and the jazz club's horn opens the gate.

#include <cstdint>
#include <deque>
#include <string>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;

class SkeletonJazzGuyMain : public CritterMain {
 public:
  using ClipDeque = std::deque<AssetHandle<AnimationClip>>;
  enum : int32_t { kIdle = 0, kTalk = 1, kBadPlaying = 2, kIdle2 = 3 };
  static constexpr int32_t kMessageIdle = 20;
  static constexpr int32_t kMessageJazzHorn = 21;
  static constexpr int32_t kMessageSolved = 22;
  // Argument: a bool that receives whether the gate puzzle is complete.
  static constexpr int32_t kMessagePuzzleComplete = 23;
  static constexpr int32_t kTimerIdle2 = 0;
  static constexpr float kIdleSeconds = 8.0f;
  static constexpr float kBlend = 0.1f;
  static constexpr int32_t kKind = 32;
  static constexpr int32_t kEventWince = 32;
  static constexpr int32_t kEventGateOpen = 7;

  explicit SkeletonJazzGuyMain(TorvaSceneNode* node);

  bool IsActivatable() override { return true; }
  void Activate() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnSoundFinished(const std::string& soundName) override;
  void SetState(int32_t newState) override;

  bool firstBadPlayingDone = false;
  bool playedNoOpen = false;
  bool puzzleComplete = false;
  AssetHandle<AnimationClip> idle2Clip;
  ClipDeque talkClips;
  ClipDeque badPlayingClips;

 private:
  void Solve();
  void Blend(const AssetHandle<AnimationClip>& clip, bool loop);
};

class MuseumGateMain : public CritterMain {
 public:
  enum : int32_t { kClosed = 0, kOpen = 1 };
  static constexpr int32_t kMessageOpen = 20;
  // Argument: a bool that receives whether the gate is open.
  static constexpr int32_t kMessageIsOpen = 21;
  static constexpr float kOpenRate = 0.1f;

  explicit MuseumGateMain(TorvaSceneNode* node);

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> openClip;
  AssetHandle<AnimationClip> closeClip;
  AssetHandle<AnimationClip> stillClip;
};
