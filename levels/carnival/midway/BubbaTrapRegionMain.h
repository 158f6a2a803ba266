#pragma once

// The gator trap of the midway: crossing its region shuts the doors and wakes the trap
// gators; the last one's death opens the doors for good and shows "bubbacoin". The caged
// gator drops the five-legged chair when it dies.

#include <cstdint>
#include <string>

#include "scene/TorvaScript.h"
#include "shared/BubbaGatorMain.h"

class BubbaTrapRegionMain : public TorvaScript {
 public:
  static constexpr int32_t kMessageRespawned = 2;
  static constexpr int32_t kMessageGatorReports = 20;
  static constexpr int32_t kMessageGatorDied = 21;
  static constexpr float kCameraSeconds = 2.0f;

  explicit BubbaTrapRegionMain(TorvaSceneNode* node);
  ~BubbaTrapRegionMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnEnter(TorvaSceneNode* node) override;
  // Either crossing springs the trap.
  void OnExit(TorvaSceneNode* node) override { OnEnter(node); }

  // Living trap gators; the region is made with the zone, so the count starts at 0 there.
  int32_t count = 0;
  // Saved as "didcamera": the trap's camera is shown once ever.
  bool didCamera = false;
  bool sprung = false;
};

// A sleeping trap gator: paused until the trap springs, then it patrols round its
// "PatrolLoc" locator.
class TrapBubbaGatorMain : public BubbaGatorMain {
 public:
  static constexpr float kChaseRange = 10.0f;

  explicit TrapBubbaGatorMain(TorvaSceneNode* node);
  ~TrapBubbaGatorMain() override;

  void Activate() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Saved as "awake" and "PatrolLoc".
  bool awake = false;
  std::string patrolLocName;

 private:
  // Counted in (6) and out (20) once each, whatever the broadcasts do.
  bool reported_ = false;
  bool reportedDeath_ = false;
};

// Its death drops the five-legged chair.
class CageBubbaMain : public BubbaGatorMain {
 public:
  explicit CageBubbaMain(TorvaSceneNode* node);
  ~CageBubbaMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
