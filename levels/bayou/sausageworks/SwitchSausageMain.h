#pragma once

// The wall switches of the sausage works' lines: a wall switch with the works' own
// down clip.

#include "shared/SwitchMain.h"

class SwitchSausageMain : public BasicWallSwitchMain {
 public:
  explicit SwitchSausageMain(TorvaSceneNode* node);
};
