#pragma once

// The bog wallow's one-shot wall switches: pulled once, each stays down, fades its use
// pad and works its target from the level data (the draw bridge, the pipe gate, the
// crawdad trap). A pulled switch is saved as such and loads down.

#include "shared/SwitchMain.h"

class Switch_DrawBridgeMain : public BasicWallSwitchMain {
 public:
  explicit Switch_DrawBridgeMain(TorvaSceneNode* node);
  ~Switch_DrawBridgeMain() override;
};

class Switch_GateMain : public BasicWallSwitchMain {
 public:
  explicit Switch_GateMain(TorvaSceneNode* node);
  ~Switch_GateMain() override;
};

class Switch_TrapMain : public BasicWallSwitchMain {
 public:
  explicit Switch_TrapMain(TorvaSceneNode* node);
  ~Switch_TrapMain() override;
};
