#pragma once

// The hero holding an object a level script handed him: his full movement with the
// carrying clips. It ends once the object is gone or no longer his.

#include <string>

#include "player/TaddoMain.h"

class TaddoCarryLight : public TaddoMain {
 public:
  explicit TaddoCarryLight(TorvaSceneNode* node);

  void Update() override;
  void OnAnimationFinished() override;

  std::string carriedName;
};
