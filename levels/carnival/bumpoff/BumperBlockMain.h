#pragma once

// A bumper block of the arena: a door-like block that its switch raises (opens) and
// lowers. Rammed by the hero's bumper car while raised, it bangs ("kbc_wallcol"), and at
// half the car's top speed or more it tells the car it was bumped (message 20), which
// throws the hero out or crashes the car backwards. A block always starts lowered: its
// saved state is ignored.

#include <cstdint>

#include "objects/BasicDoorMain.h"

class BumperBlockMain : public BasicDoorMain {
 public:
  static constexpr int32_t kMessageBumped = 20;

  explicit BumperBlockMain(TorvaSceneNode* node);
  ~BumperBlockMain() override;

  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
};
