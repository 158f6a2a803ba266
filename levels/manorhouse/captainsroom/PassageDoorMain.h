#pragma once

// The two doors of the captain's secret passage: they only open (Dolly opens them once the
// mission is given) and keep their state with the zone.

#include "objects/BasicDoorMain.h"

class PassageEnterMain : public BasicDoorMain {
 public:
  explicit PassageEnterMain(TorvaSceneNode* node);
  ~PassageEnterMain() override;
};

class PassageExitMain : public BasicDoorMain {
 public:
  explicit PassageExitMain(TorvaSceneNode* node);
  ~PassageExitMain() override;
};
