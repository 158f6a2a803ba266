#pragma once

// The script of simple level props that a level shows and hides through their state:
// 0 hides the node, 1 shows it; other states are only stored.

#include <cstdint>

#include "objects/CritterMain.h"

class CritterStateShowHide : public CritterMain {
 public:
  static constexpr int32_t kStateHidden = 0;
  static constexpr int32_t kStateShown = 1;

  explicit CritterStateShowHide(TorvaSceneNode* node);
  void SetState(int32_t newState) override;
};
