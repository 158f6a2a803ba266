#pragma once

// The sausage maker: it catches the goo balls the grinder spits at it and, every
// SAUSAGE_GOO_PER_SAUSAGE catches, squirts a sausage out of its "dispenser" bone while
// the hero watches on its camera. A ball counts once its distance along the maker's
// facing is under SAUSAGE_MAKER_CATCH_DIST, so one beside or behind the maker counts.
// Messages: 20 writes the goo count (-1 before the first catch) to the int32_t the
// argument points at; 21 (argument: the ball's node) forgets that ball. Saved:
// "FirstCatch".

#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"

class AnimationClip;

class SausageMakerMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateCatch = 1, kStateFirstCatch = 2, kStateSquirt = 3 };
  static constexpr int32_t kMessageQueryGoo = 20;
  static constexpr int32_t kMessageForgetGoo = 21;
  // To the grinder's script: pause while the maker holds the hero, and go on.
  static constexpr int32_t kMessageGrinderPause = 22;
  static constexpr int32_t kMessageGrinderGoOn = 23;
  static constexpr int32_t kSpawnTimer = 0;
  static constexpr int32_t kReleaseTimer = 1;
  static constexpr int32_t kPressCameraTimer = 2;
  static constexpr float kSpawnDelay = 1.5f;
  static constexpr float kReleaseDelay = 3.0f;
  static constexpr float kPressCameraDelay = 0.1f;
  // The ball is measured from this far above the maker's origin.
  static constexpr float kCatchHeight = 0.45f;

  explicit SausageMakerMain(TorvaSceneNode* node);
  ~SausageMakerMain() override;

  // In state 0: a goo ball in reach is caught.
  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  // In state 3: the sausage comes out of the dispenser.
  void OnAnimationEvent(const std::string& name, float a, float b, int32_t c) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  AssetHandle<AnimationClip> idleClip;
  AssetHandle<AnimationClip> catchClip;
  AssetHandle<AnimationClip> squirtClip;
  int32_t gooCount = 0;
  bool firstCatch = false;
  // The ball being caught. Only compared, never followed: the ball may die before
  // the catch clip ends.
  const TorvaSceneNode* caughtGoo = nullptr;

 private:
  void PlayIdleSound();
  // The camera and the hero back, the works idle, the grinder told.
  void ReleaseHero();
};
