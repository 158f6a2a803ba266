#pragma once

// The hero's climb out of the fan boat at a dock: shown again, he plays the climb-out
// clip on his "move" bone; at its end he stands where the clip left him, takes his
// control back and leaves the boat, and that spot becomes his respawn point.

#include <cstdint>

#include "scene/TorvaScript.h"

class TaddoExitBoat : public TorvaScript {
 public:
  explicit TaddoExitBoat(TorvaSceneNode* node);
  ~TaddoExitBoat() override;

  void OnAnimationFinished() override;
  bool AcceptScript(const std::string& className) override;
  bool IsActivatable() override { return false; }

  int32_t savedPivotBone = -1;
  int32_t savedShadowBone = -1;
};
