#pragma once

// A charm page: touched by the hero it is counted on the HUD's "pages" counter
// (which opens the area's mystery box with the last page) and disappears. Each
// page raises the area's PagesRemaining while it exists; a collected page is
// destroyed, so it is not written to the zone's saved objects again.

#include <cstdint>

#include "objects/Clone.h"
#include "objects/CritterMain.h"

class CharmPage : public Clone {
 public:
  CharmPage();
};

class CharmPageMain : public CritterMain {
 public:
  // Collected without sound or effect, counted all the same.
  static constexpr int32_t kMessageCollectSilently = 20;

  explicit CharmPageMain(TorvaSceneNode* node);
  ~CharmPageMain() override;

  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;

  void Collect(bool touched);
};
