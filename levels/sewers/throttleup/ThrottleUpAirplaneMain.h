#pragma once

// The throttle-up ride's plane, its tunnel's tools and props, and the ride's two ways out.
// The plane boards the hero as the zone loads; a crash opens the try-again menu a second
// later (on the last life the game's own death follows); trying again respawns him into
// the plane, giving up costs a life and sends him back to the rocket lab.

#include <cstdint>

#include "objects/AreaExitRegion.h"
#include "objects/CritterMain.h"
#include "scene/TorvaScript.h"
#include "shared/AirplaneMain.h"

class ThrottleUpAirplaneMain : public AirplaneMain {
 public:
  static constexpr int32_t kCrashTimer = 0;

  explicit ThrottleUpAirplaneMain(TorvaSceneNode* node);
  ~ThrottleUpAirplaneMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // Timer 0, a second after a crash: the try-again menu, or the death on the last life.
  void OnTimer(int32_t id) override;
  void Crash() override;

  bool showInstructions = true;

 private:
  // "airplanecam" on this plane again.
  void AimPlaneCamera();
};

// A tool swinging in the tunnel: out of step with its kind by "idleoffset" (a share of its
// clip), heard from anywhere, its loop cue chosen by its name.
class ThrottleUpObstacleMain : public TorvaScript {
 public:
  explicit ThrottleUpObstacleMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // The loop cue of an obstacle of that name.
  static const char* LoopCue(const std::string& name);

  float idleOffset = 0.0f;
};

// A model city beside the tunnel, heard only near by.
class IrisCityMain : public CritterMain {
 public:
  explicit IrisCityMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

// The plane gliding out of the ride.
class ThrottleUpAirplaneExitArea : public AirplaneExitArea {
 public:
  explicit ThrottleUpAirplaneExitArea(TorvaSceneNode* node) : AirplaneExitArea(node) {}
};

// The ride's area exits.
class AreaLoad_TURegionMain : public AreaLoadRegionMain {
 public:
  explicit AreaLoad_TURegionMain(TorvaSceneNode* node) : AreaLoadRegionMain(node) {}
};

// Back to the rocket lab.
class AreaLoad_RocketLabTURegionMain : public AreaLoad_TURegionMain {
 public:
  explicit AreaLoad_RocketLabTURegionMain(TorvaSceneNode* node) : AreaLoad_TURegionMain(node) {}
};

// On to Ethel's lab: the ride is solved as the hero's plane leaves through it.
class AreaLoad_WrathOfJaniceTURegionMain : public AreaLoad_TURegionMain {
 public:
  explicit AreaLoad_WrathOfJaniceTURegionMain(TorvaSceneNode* node) : AreaLoad_TURegionMain(node) {}
  void OnExit(TorvaSceneNode* node) override;
};
