#pragma once

// The hero's state while he rides the rodeo rat: the rat moves him and orders his clips
// by message; this script takes the shockwave's damage and, when the ride ends, gives him
// back his shadow, his whammy, his place in collision queries and his normal camera.
//
// States are the rat's: 1 rock, 2 wall, 3 shockwave, 5 died, 6..14 the jumps, run,
// slow-down and stagger.

#include <array>
#include <cstdint>

#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "world/AnimationClip.h"

class TaddoOnRatMain : public CritterMain {
 public:
  enum State : int32_t {
    kRock = 1,
    kWall = 2,
    kShockwave = 3,
    kDied = 5,
    kJumpAir = 6,
    kStagger = 14,
  };
  static constexpr int32_t kHealthDamaged = 22;

  explicit TaddoOnRatMain(TorvaSceneNode* node);
  ~TaddoOnRatMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void Kill() override;
  void SetState(int32_t newState) override;

  // The clip and its looping for a state; null for the states without one.
  struct StateClip {
    const char* name;
    bool loop;
  };
  static StateClip ClipFor(int32_t state);
  // The state a rider message asks for; -1 for none.
  static int32_t StateForMessage(int32_t number);

  std::array<AssetHandle<AnimationClip>, 15> clips{};
  bool savedWhammyReady = false;
  // The ride takes him out of collision queries; Kill puts back what he had.
  bool savedCollisionEnabled = true;

 private:
  void TakeShockwave();
};
