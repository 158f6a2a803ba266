#pragma once

// The onion trap, the critter "traponion". While open it pulls in the first onion
// that comes within reach, takes the view and the hero's control and slams shut;
// shut, it captures every onion inside its region, then opens again. With the last
// onion caught the counter goes and the hero celebrates; when his celebration ends
// the onions are handed in and the hero is sent to Jimmy.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/CritterMain.h"
#include "objects/MonsterMain.h"
#include "player/NodeLink.h"

class Critter;

class TrapOnionMain : public CritterMain {
 public:
  static constexpr int32_t kStateOpen = 0;
  static constexpr int32_t kStateShut = 1;
  static constexpr int32_t kStateSlamming = 2;
  static constexpr int32_t kStateOpening = 3;

  static constexpr int32_t kMessageArrived = 15;
  static constexpr int32_t kMessageCelebrationOver = 17;
  // Answers the onions still free (32-bit).
  static constexpr int32_t kMessageAskFree = 20;

  static constexpr int32_t kTimerOpen = 0;
  static constexpr const char* kTrapName = "traponion";
  static constexpr const char* kOnionPrefix = "onion";
  static constexpr const char* kTrapCamera = "camera_oniontrap";
  static constexpr const char* kCaptureEffect = "belowDecksCapture02";
  static constexpr const char* kArrivalLocator = "loadInFrontOfJimmy";

  explicit TrapOnionMain(TorvaSceneNode* node);
  ~TrapOnionMain() override;

  void Update() override;
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void SetState(int32_t newState) override;

  // Whether an onion this far off horizontally is within reach (strictly closer than
  // ONION_TRAP_RANGE); height does not count.
  static bool InReach(const Vector3& trap, const Vector3& onion);

  ClipHandle idleClip;
  ClipHandle upClip;
  ClipHandle downClip;
  int32_t freeCount = 0;
  // The counter, under the scene root.
  NodeLink hud;
  // Set once this trap asked for the celebration that hands the onions in.
  bool celebrationRequested = false;
  // The onion that set the trap off last; it goes home if the trap did not keep it,
  // and cannot set the trap off again until it has left the trap's reach.
  std::string triggerOnion;

 private:
  void Capture();
  void SendTriggerHome();
  void HandIn();

  // The onions an open trap looks over each frame, kept from frame to frame.
  std::vector<Critter*> onionsInView_{};
};
