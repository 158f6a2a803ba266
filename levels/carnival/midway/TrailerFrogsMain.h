#pragma once

// The frog trailer of the midway: shut, frog noises come out of it now and then; its
// wall switch opens it and wakes the frogs inside; the last frog's death shows
// "trailercoin". SwitchCarnivalMain is the carnival's plain wall switch of the same look.

#include <cstdint>
#include <deque>
#include <string>

#include "objects/BasicDoorMain.h"
#include "shared/PitFrogMain.h"
#include "shared/SwitchMain.h"

class TrailerFrogsMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageLevelLoaded = 6;
  static constexpr int32_t kNoiseTimer = 1;
  static constexpr float kFirstNoiseSeconds = 1.0f;

  explicit TrailerFrogsMain(TorvaSceneNode* node);
  ~TrailerFrogsMain() override;

  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Seconds to the next noise for r uniform in [0, 1): 0.5 to 2.
  static float NoiseDelay(float r) { return 0.5f + 1.5f * r; }

  std::deque<std::string> cues;
  // The delay last posted for the noise timer; 0 before the first.
  float lastNoiseDelay = 0.0f;
};

// A frog of the trailer: asleep and paused until the trailer opens.
class TrailerFrogMain : public PitFrogMain {
 public:
  static constexpr float kChaseRange = 10.0f;
  static constexpr float kRadiusScale = 10.0f;

  explicit TrailerFrogMain(TorvaSceneNode* node);
  ~TrailerFrogMain() override;

  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The living frogs that have counted themselves in. A frog counts in once at the
  // zone-loaded broadcast and out once, at its death or when it goes with its zone,
  // so the count starts each zone load at 0 and a frog made later disturbs no one.
  static int32_t& Count();

  // Saved as "awake".
  bool awake = false;

 private:
  bool counted_ = false;
};

class SwitchCarnivalMain : public BasicWallSwitchMain {
 public:
  explicit SwitchCarnivalMain(TorvaSceneNode* node);
  ~SwitchCarnivalMain() override;
};

// Stays down and opens the trailer (its Target).
class Switch_TrailerFrogsMain : public BasicWallSwitchMain {
 public:
  explicit Switch_TrailerFrogsMain(TorvaSceneNode* node);
  ~Switch_TrailerFrogsMain() override;
};
