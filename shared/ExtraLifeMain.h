#pragma once

// A glowing heart: touched by the hero it refills his health and gives him one
// more life (at most 99). A collected heart is destroyed, as pages are, so it is
// not written to the zone's saved objects: it does not come back after a save,
// and its area's HeartsRemaining is not raised for it again.

#include <cstdint>

#include "objects/CritterMain.h"

class ExtraLifeMain : public CritterMain {
 public:
  static constexpr Vector3 kGlowColour{0.788f, 0.137f, 0.137f};

  explicit ExtraLifeMain(TorvaSceneNode* node);
  ~ExtraLifeMain() override;

  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
};
