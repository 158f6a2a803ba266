#pragma once

// The sausage works' zone script: timed progress hints and nothing more.

#include "core/LevelScript.h"

class TheSausageWorksRegionMain : public LevelScript {
 public:
  explicit TheSausageWorksRegionMain(TorvaSceneNode* node);
  ~TheSausageWorksRegionMain() override;
};
