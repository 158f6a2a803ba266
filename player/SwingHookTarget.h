#pragma once

// The hooks the hero's boomerang can wrap its rope around: a plain critter with a
// script that holds the rope length. Every live hook is in one list, in creation
// order, which the boomerang's throw searches for the nearest hook ahead.

#include <cstdint>

#include "objects/Critter.h"
#include "objects/CritterMain.h"

class SwingHookTarget : public Critter {};

class SwingHookTargetMain : public CritterMain {
 public:
  // Argument: a float that receives the rope length.
  static constexpr int32_t kMessageRopeLength = 20;

  explicit SwingHookTargetMain(TorvaSceneNode* node);
  // Takes the node out of the hook list, so no search meets a destroyed hook.
  ~SwingHookTargetMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  // Saved as "ropelength".
  float ropeLength = 1.0f;

 private:
  TorvaSceneNode* listed_ = nullptr;
};

namespace SwingHookTargetList {

// The nearest hook ahead of the node: within maxDistance in three dimensions and, seen
// from above, strictly inside the half-angle (radians) of its horizontal facing. A
// hook with no horizontal offset is never ahead. Ties keep the earlier hook. Null for
// none.
TorvaSceneNode* FindNearestInCone(TorvaSceneNode* node, float maxDistance, float halfAngle);
size_t GetCount();

}  // namespace SwingHookTargetList

// Empties the hook list (level unload and exit).
void ClearSwingHookTargets();
