#pragma once

// The carry hint's region: its one-time line only for a hero who enters with the flour
// sack (within 1.0 of it); an entry farther away leaves the line unused.

#include "objects/DialogueRegionMain.h"

class DialogueTaddoCarryRegionMain : public DialogueRegionMain {
 public:
  static constexpr float kReach = 1.0f;

  explicit DialogueTaddoCarryRegionMain(TorvaSceneNode* node);

  void OnEnter(TorvaSceneNode* node) override;
};
