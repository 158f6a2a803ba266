#pragma once

// The courtyard doors, which open when the last frog of group B dies; the hero
// remarks on it whenever their clip ends.

#include "objects/BasicDoorMain.h"

class DoorsCourtyardMain : public BasicDoorMain {
 public:
  static constexpr const char* kOpenClip = "doorscourtyard_open";
  static constexpr const char* kVoiceLine = "vquip_mdeath_07";

  explicit DoorsCourtyardMain(TorvaSceneNode* node);

  void OnAnimationFinished() override;
};
