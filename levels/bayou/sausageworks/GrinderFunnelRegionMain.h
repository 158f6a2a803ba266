#pragma once

// The trigger region at the mouth of the grinder's funnel: a critter that falls in is
// handed to the grinder; the hero drops a heavy critter he carries into it and is
// flung back out, carrying or not.

#include "scene/TorvaScript.h"

class GrinderFunnelRegionMain : public TorvaScript {
 public:
  explicit GrinderFunnelRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
};
