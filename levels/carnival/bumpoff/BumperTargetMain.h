#pragma once

// A target of the bump-off arena, drawn full-bright. The hero thrown out of the bumper
// car arms every target while he flies (message 20, remembering who armed it) and
// disarms them when he lands (21). Touched by the hero while armed, a ready target is
// struck for good: its light goes out, its texture turns to the struck one, it plays its
// impact clip, and when the clip ends it passes the blow to the robot's legs
// ("vexmoBotLegs", message 20).

#include <cstdint>

#include "objects/CritterMain.h"
#include "scene/ScriptRef.h"

class BumperTargetMain : public CritterMain {
 public:
  enum State : int32_t { kStateReady = 0, kStateStruck = 1 };

  static constexpr int32_t kMessageArm = 20;
  static constexpr int32_t kMessageDisarm = 21;
  // To the script that armed the target when it is struck.
  static constexpr int32_t kMessageStruck = 24;
  // To the robot's legs when the impact clip ends.
  static constexpr int32_t kMessageBlow = 20;
  static constexpr uint32_t kFlagFullBright = 0x200;
  static constexpr const char* kLegsName = "vexmoBotLegs";

  explicit BumperTargetMain(TorvaSceneNode* node);
  ~BumperTargetMain() override;

  void OnAnimationFinished() override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  void SetState(int32_t newState) override;

  bool armed = false;
  // Reads null once the arming script is gone.
  ScriptRef armedBy;
};
