#pragma once

// The hero pulls a wall switch: he stops, plays the pull clip once and has his
// hands free again when it ends.

#include "scene/TorvaScript.h"

class TaddoSwitch : public TorvaScript {
 public:
  explicit TaddoSwitch(TorvaSceneNode* node);
  // Runs only when the clip is missing, to end the pull that nothing else would.
  void Update() override;
  void OnAnimationFinished() override;
};
