#pragma once

// The hero while he plays the harp: he steps between six harp positions and strikes
// the bar in front of him to repeat the jazz guy's phrase. Pushed on his stack by the
// jazz guy; his own model is hidden for the jam and the double "taddopinhit", a child
// of his node, plays the strike, which lands 0.15 s after the press.
//
// States: 0 at the gate, 1 playing, 3 moving left, 4 moving right, 5 listening,
// 6 striking (2 is entered by nothing).

#include <array>
#include <cstdint>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "player/NodeLink.h"
#include "world/AnimationClip.h"

class Critter;

class TaddoGatekeeperJam : public CritterMain {
 public:
  enum State : int32_t {
    kAtGate = 0,
    kPlaying = 1,
    kUnused = 2,
    kMovingLeft = 3,
    kMovingRight = 4,
    kListening = 5,
    kStriking = 6,
  };
  static constexpr int32_t kPositionCount = 6;
  static constexpr int32_t kStartPosition = 3;
  // A move between positions takes 1/6 s.
  static constexpr float kMoveRate = 6.0f;
  static constexpr float kStickThreshold = 0.5f;
  // The jazz guy's answer comes this long after the strike.
  static constexpr float kAnswerDelay = 1.2f;
  static constexpr float kFirstPhraseDelay = 1.0f;

  explicit TaddoGatekeeperJam(TorvaSceneNode* node);
  ~TaddoGatekeeperJam() override;

  void Update() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The bar in front of him; null when missing.
  Critter* GetCurrentBar() const;
  void MoveToBar(int32_t p);
  void StartJam();

  AssetHandle<AnimationClip> idleClip;
  std::array<Vector3, kPositionCount> harpPositions{};
  int32_t position = 0;
  int32_t previousPosition = 0;
  float moveProgress = 0.0f;
  int32_t playedIndex = 0;
  int32_t phrase = 0;

 private:
  void PlaceAtApproach();
  void PlaceAt(const Vector3& point);
  void LoopIdle();
  void SetGlow(bool on);
  // The player's turn: a strike, then a step.
  void UpdatePlaying();
};

// The hero's double at the harp: rests without a clip, strikes on 20 (the bar to strike
// as the argument) and 0.15 s later the bar sounds, the pad rumbles and the hero's jam
// script hears the strike land.
class TaddoPinHitMain : public CritterMain {
 public:
  enum State : int32_t { kRest = 0, kStriking = 1 };
  static constexpr float kLandDelay = 0.15f;

  explicit TaddoPinHitMain(TorvaSceneNode* node);
  ~TaddoPinHitMain() override;

  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Stays empty: at rest the double shows no clip.
  AssetHandle<AnimationClip> restClip;
  AssetHandle<AnimationClip> hitClip;
  // The bar to strike, held by its node.
  NodeLink targetBar;
};
