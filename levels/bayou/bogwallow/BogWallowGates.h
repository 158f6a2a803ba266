#pragma once

// The bog wallow's two gates, each opened once by its wall switch with a camera shot
// of its own; the hero gets his camera back when the opening clip ends. A gate that
// loads open shows its clip's end and no shot.

#include "objects/BasicDoorMain.h"

class DrawBridgeMain : public BasicDoorMain {
 public:
  explicit DrawBridgeMain(TorvaSceneNode* node);
};

class GatePipeMain : public BasicDoorMain {
 public:
  explicit GatePipeMain(TorvaSceneNode* node);
};
