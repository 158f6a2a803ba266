#pragma once

// The trigger region of a cutscene: the hero entering it starts the cutscene
// named by "cutscenename" (or "cutscene"), once. The triggered flag is saved with
// the region, so a save where it ran never starts it again.

#include <string>

#include "scene/TorvaScript.h"

class CutsceneRegionMain : public TorvaScript {
 public:
  // Message 20: writes triggered into the byte the argument points to.
  static constexpr int32_t kMessageQueryTriggered = 20;

  explicit CutsceneRegionMain(TorvaSceneNode* node);
  ~CutsceneRegionMain() override;

  void LoadVariables(const TextData& section) override;
  void OnEnter(TorvaSceneNode* node) override;
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  std::string cutsceneName;
  bool triggered = false;
};
