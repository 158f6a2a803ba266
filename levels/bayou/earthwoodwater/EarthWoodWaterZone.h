#pragma once

// The earth-wood-and-water zone of the bayou: its zone script, the two fan-boat
// docks, the big gate and its switch, the elevator and its switch, and the sausage
// door that opens once the gators guarding it are dead. Objects find one another by
// their instance names: "gatebig", "doorSausage", "fanboat" and the "mondomole" moles.

#include <cstdint>
#include <string>

#include "core/LevelScript.h"
#include "levels/bayou/fanboat/Activator_FanBoatMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CritterMain.h"
#include "shared/BubbaGatorMain.h"
#include "shared/SwitchMain.h"

class Taddo;

namespace earthwoodwater {

// The hero as the level's Taddo, or null.
Taddo* FindHero();
// The top script of the critter with the name, or null.
TorvaScript* FindTopScript(const std::string& name);
// The door state (4 when locked) the named critter's top script answers to message 24;
// 0 when there is no such critter.
int32_t AskDoorState(const std::string& name);
// The chapter-replay start shared by the bayou's fan-boat zones: the hero rides the
// fan boat; then every "mondomole" critter starts.
void StartFanBoatZone();
// Holds the hero still under a plain script and hides him, or shows him and lets go.
void HoldAndHideHero();
void ReleaseAndShowHero();

}  // namespace earthwoodwater

class EarthWoodandWaterRegionMain : public LevelScript {
 public:
  // The scene renderer's far limits while the zone is loaded: world geometry, then models.
  static constexpr float kWorldCull = 55.0f;
  static constexpr float kModelCull = 40.0f;
  // The hint that comes again at every interval until the big gate moves.
  static constexpr int32_t kRepeatedHint = 2;

  explicit EarthWoodandWaterRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
  bool ShowProgressHint(int32_t index, const ProgressHint& hint) override;
};

class Activator_DockAMain : public Activator_FanBoatMain {
 public:
  using Activator_FanBoatMain::Activator_FanBoatMain;
};

class Activator_DockBMain : public Activator_FanBoatMain {
 public:
  using Activator_FanBoatMain::Activator_FanBoatMain;
};

// While it is shut the hero remarks on it when he arrives.
class GateBigMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageHeroArrived = 15;

  explicit GateBigMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

// Never swings back; its pad goes once the pull has ended.
class Switch_GateBigMain : public BasicWallSwitchMain {
 public:
  explicit Switch_GateBigMain(TorvaSceneNode* node);
  void SetState(int32_t newState) override;
};

// A lift that runs for good once its switch is pulled; "on" is saved, so a reloaded
// zone finds it running (without showing its camera again).
class ElevatorEWWMain : public CritterMain {
 public:
  enum State : int32_t { kStateStill = 0, kStateRunning = 1 };
  static constexpr int32_t kMessageZoneStart = 6;
  static constexpr int32_t kControlTimer = 0;
  static constexpr float kCameraSeconds = 3.0f;

  explicit ElevatorEWWMain(TorvaSceneNode* node);

  bool IsActivatable() override { return true; }
  void Activate() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  bool on = false;
};

// One pull: the elevator starts and the pad goes.
class Switch_ElevatorEWWMain : public BasicWallSwitchMain {
 public:
  explicit Switch_ElevatorEWWMain(TorvaSceneNode* node);
};

// Counts the living gators that report in at zone start and opens when the last one
// dies, with the hero held and hidden while the camera shows it.
class DoorSausageMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageGuardReports = 26;
  static constexpr int32_t kMessageGuardDied = 27;

  explicit DoorSausageMain(TorvaSceneNode* node);
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Not saved: rebuilt from the living gators at each zone start.
  int32_t guards = 0;
};

// A bubba gator that reports to the sausage door at zone start and when it dies.
class SausageGatorMain : public BubbaGatorMain {
 public:
  explicit SausageGatorMain(TorvaSceneNode* node) : BubbaGatorMain(node) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
