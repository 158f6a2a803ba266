#pragma once

// A ceiling fan the hero grabs by touching it: he rides it for three seconds
// (his state script TaddoCeilingFan) and is flung off where his body was, safe
// from harm for half a second; then the fan can be grabbed again.

#include <cstdint>

#include "objects/CritterMain.h"
#include "scene/TorvaScript.h"

class CeilingFanMain : public CritterMain {
 public:
  enum State : int32_t { kStateWaiting = 0, kStateCarrying = 1, kStateThrowing = 2 };
  static constexpr float kRideSeconds = 3.0f;
  static constexpr float kThrowSeconds = 0.5f;

  explicit CeilingFanMain(TorvaSceneNode* node);
  // The hero's touch: he starts riding, unless he already does.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  // 0: the throw; 1: the fan may be grabbed again.
  void OnTimer(int32_t id) override;
  void SetState(int32_t newState) override;

 private:
  void Grab();
  void Throw();
};

// The hero hangs on the fan, turning with it. Message 20 sets the time of his clip to
// the float the argument points at.
class TaddoCeilingFan : public TorvaScript {
 public:
  static constexpr int32_t kMessageSyncTime = 20;
  explicit TaddoCeilingFan(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};
