#pragma once

// The use pads at the shrimp sub's docks: a pad is usable only while the sub lies within
// four of its radii of it. A and B add nothing: they name the pads of different docks.

#include "objects/ActivatorMain.h"

class Activator_ShrimpSubMain : public ActivatorMain {
 public:
  explicit Activator_ShrimpSubMain(TorvaSceneNode* node);
  ~Activator_ShrimpSubMain() override;

  bool IsActivatable() override;
};

class Activator_ShrimpSubAMain : public Activator_ShrimpSubMain {
 public:
  using Activator_ShrimpSubMain::Activator_ShrimpSubMain;
};

class Activator_ShrimpSubBMain : public Activator_ShrimpSubMain {
 public:
  using Activator_ShrimpSubMain::Activator_ShrimpSubMain;
};
