#pragma once

// The museum's dinosaur skeleton come to life.

#include <cstdint>

#include "objects/CritterMain.h"

class DinoBossMain : public CritterMain {
 public:
  explicit DinoBossMain(TorvaSceneNode* node);
  ~DinoBossMain() override;
};
