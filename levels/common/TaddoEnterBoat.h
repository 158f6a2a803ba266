#pragma once

// The hero's climb into the fan boat: he stands where the boat is, the camera holds
// still, and the climb-in clip plays on his "move" bone. When it ends the boat is told
// to seat him (message 18). Nothing else is pushed on him meanwhile.

#include <cstdint>

#include "scene/TorvaScript.h"

class TaddoEnterBoat : public TorvaScript {
 public:
  static constexpr int32_t kMessageSeat = 18;

  explicit TaddoEnterBoat(TorvaSceneNode* node);
  ~TaddoEnterBoat() override;

  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;
  bool IsActivatable() override { return false; }

  int32_t savedPivotBone = -1;
  int32_t savedShadowBone = -1;
};
