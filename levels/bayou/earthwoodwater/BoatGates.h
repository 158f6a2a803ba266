#pragma once

// The earth-wood-and-water zone's two timed puzzles. The outhouse door: its wall
// switch opens it for EARTHWOODWATER_OUTHOUSE_TIME seconds with a ticking warning
// before it shuts; the hero getting inside while it is open locks it open and takes
// the switch's pad away. The boat gates: the fan boat bumps a switch, the gate named
// by its Target opens for EARTHWOODWATER_<TARGET>_TIME seconds with a tick before it
// closes; the boat leaving through the gate's region locks it open and freezes the
// switch down.

#include <cstdint>
#include <string>
#include <string_view>

#include "objects/BasicDoorMain.h"
#include "player/NodeLink.h"
#include "scene/RegionTrigger.h"
#include "scene/TorvaScript.h"
#include "shared/SwitchMain.h"

class SoundNode;

class OuthouseDoorRegionMain : public TorvaScript {
 public:
  explicit OuthouseDoorRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
  void OnEnter(TorvaSceneNode* node) override;
};

class DoorOuthouseMain : public BasicDoorMain {
 public:
  static constexpr int32_t kReleaseTimer = 0;
  static constexpr float kOpeningCameraSeconds = 2.0f;
  static constexpr float kClosingHoldSeconds = 3.0f;

  explicit DoorOuthouseMain(TorvaSceneNode* node);
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;
};

class Switch_DoorOuthouseMain : public BasicWallSwitchMain {
 public:
  static constexpr int32_t kTickTimer = 1;
  // The tick starts this long before the switch swings back.
  static constexpr float kTickLead = 5.0f;

  explicit Switch_DoorOuthouseMain(TorvaSceneNode* node);
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  ChildLink<SoundNode> tickSound{GetNode()};
};

// A region node of its own type, so the zone's data can name it.
class BoatgateRegion : public RegionTrigger {};

// When the fan boat leaves the region the gate it names is locked open.
class BoatgateRegionMain : public TorvaScript {
 public:
  explicit BoatgateRegionMain(TorvaSceneNode* node);
  void OnExit(TorvaSceneNode* node) override;

  // Saved as "target": the gate's name.
  std::string target;
};

// A small gate whose clips follow from the letter at index 8 of its node's name:
// "boatgateA" opens with "gateSmall01_down" and closes with "gateSmall01_up".
class GateSmallMain : public BasicDoorMain {
 public:
  explicit GateSmallMain(TorvaSceneNode* node);

  // "gateSmallNN" for a name of at least nine characters with a letter at index 8;
  // empty otherwise (such a gate gets no clips).
  static std::string ClipBase(std::string_view nodeName);
};

class SwitchBoatMain : public SwitchMain {
 public:
  static constexpr int32_t kTickTimer = 1;
  static constexpr float kDefaultGateSeconds = 5.0f;
  // The gate's camera shows each of its first opening and first closing this long; the
  // first opening adds the time to the gate's.
  static constexpr float kCameraSeconds = 2.0f;
  static constexpr float kTickLead = 5.0f;
  static constexpr float kShortestTickDelay = 0.1f;

  explicit SwitchBoatMain(TorvaSceneNode* node);
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  // The seconds the target gate stays open: the tuning variable named after it, or 5.
  float GateSeconds() const;

  ChildLink<SoundNode> tickSound{GetNode()};
  bool didOpenCamera = false;
  bool didCloseCamera = false;
};
