#pragma once

// The hallway doors, which open when the last frog of group A dies.

#include "objects/BasicDoorMain.h"

class DoorsHallwayMain : public BasicDoorMain {
 public:
  static constexpr const char* kOpenClip = "doorshallway_open";

  explicit DoorsHallwayMain(TorvaSceneNode* node);
};
