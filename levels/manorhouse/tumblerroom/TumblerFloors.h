#pragma once

// The tumbler room: three floors that turn about the vertical in steps of 45 degrees, each
// by a switch the hero presses by standing on it, and the arrival locator that can set a
// floor's orientation as he comes in. The floors have to line up for him to climb the room.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/LevelScript.h"
#include "foundation/AssetCache.h"
#include "objects/CritterMain.h"
#include "objects/LocatorMain.h"
#include "world/AnimationClip.h"

// The eight orientations: index k rests at (k + 1) quarter-half-turns; 7 is the home turn.
extern const std::array<float, 8> TumblerFloorAngles;

class TumblerRoomRegionMain : public LevelScript {
 public:
  explicit TumblerRoomRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
};

class TumblerRoomFloorMain : public CritterMain {
 public:
  enum State : int32_t { kStateIdle = 0, kStateTurning = 1, kStateSettling = 2 };
  static constexpr int32_t kMessageTurn = 20;
  static constexpr int32_t kMessageOrient = 21;
  static constexpr int32_t kSettleTimer = 0;
  static constexpr float kSettleSeconds = 1.0f;
  static constexpr int32_t kHomeIndex = 7;
  static constexpr uint32_t kCueFlags = 0x20;

  explicit TumblerRoomFloorMain(TorvaSceneNode* node);

  void Update() override;
  void OnTimer(int32_t id) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void LoadVariables(const TextData& section) override;
  std::string SaveVariables() override;
  void SetState(int32_t newState) override;

  // The turn by dt seconds at one radian a second.
  void Turn(float dt);
  // At the orientation at once; false (nothing changes) for an index outside 0 to 7.
  bool SetOrientation(int64_t orientation);
  // The floor a node name gives: its sixth letter from 'a'; -1 for a name too short.
  static int32_t FloorNumberOf(std::string_view name);

  float angle = TumblerFloorAngles[kHomeIndex];
  int32_t index = kHomeIndex;
  int32_t floorNumber = -1;

 private:
  void ApplyRotation();
};

class FloorAMain : public TumblerRoomFloorMain {
 public:
  using TumblerRoomFloorMain::TumblerRoomFloorMain;
};
class FloorBMain : public TumblerRoomFloorMain {
 public:
  using TumblerRoomFloorMain::TumblerRoomFloorMain;
};
class FloorCMain : public TumblerRoomFloorMain {
 public:
  using TumblerRoomFloorMain::TumblerRoomFloorMain;
};

class TumblerRoomSwitchMain : public CritterMain {
 public:
  enum State : int32_t { kStateUp = 0, kStatePressed = 1 };
  static constexpr int32_t kReturnTimer = 0;
  static constexpr int32_t kHoldTimer = 1;
  static constexpr float kHoldDelay = 0.05f;
  static constexpr float kShowSeconds = 2.0f;
  static constexpr float kReleaseSeconds = 0.1f;

  explicit TumblerRoomSwitchMain(TorvaSceneNode* node);
  ~TumblerRoomSwitchMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;
  // The floor it turns (empty: all three) and the camera that shows the turn.
  virtual std::string GetFloorName() const { return ""; }
  virtual std::string GetCameraName() const { return ""; }

  float releaseTimer = 0.0f;
  AssetHandle<AnimationClip> pressClip;
};

class SwitchAMain : public TumblerRoomSwitchMain {
 public:
  using TumblerRoomSwitchMain::TumblerRoomSwitchMain;
  std::string GetFloorName() const override { return "FloorA"; }
  std::string GetCameraName() const override { return "camera_firstFloor"; }
};
class SwitchBMain : public TumblerRoomSwitchMain {
 public:
  using TumblerRoomSwitchMain::TumblerRoomSwitchMain;
  std::string GetFloorName() const override { return "FloorB"; }
  std::string GetCameraName() const override { return "camera_secondFloor"; }
};
class SwitchCMain : public TumblerRoomSwitchMain {
 public:
  using TumblerRoomSwitchMain::TumblerRoomSwitchMain;
  std::string GetFloorName() const override { return "FloorC"; }
  std::string GetCameraName() const override { return "camera_thirdFloor"; }
};

// An arrival into the tumbler room that may turn one floor first: "floororientation" is the
// floor's digit, a dot and the orientation's digit ("2.3": FloorC at index 2).
class AreaLoadTumblerLocatorMain : public AreaLoadLocatorMain {
 public:
  explicit AreaLoadTumblerLocatorMain(TorvaSceneNode* node);
  ~AreaLoadTumblerLocatorMain() override;

  void Activate() override;

  // The floor and index the text names; false for "?.?" and anything not of the form
  // (floor digit 0 to 2, any character, orientation digit 0 to 8).
  static bool ParseOrientation(std::string_view text, std::string& floor, int32_t& orientation);

  std::string floorOrientation;
};
