#pragma once

// The hero pulls a wall switch: he stops, plays the pull clip once and has his
// hands free again when it ends.

#include "scene/TorvaScript.h"

class TaddoSwitch : public TorvaScript {
 public:
  explicit TaddoSwitch(TorvaSceneNode* node);
  void OnAnimationFinished() override;
};
