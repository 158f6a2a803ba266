#pragma once

// The prompt after the rider's death while he has lives to spare: one line in the
// middle of the screen. Accept tries again (the rat hears 24), back gives up (25);
// either answer lets the respawn run, and the prompt then destroys itself.

#include <cstdint>

#include "scene/TorvaSceneNode.h"

class BitmapFont;

class RatRaceTryAgainMenu : public TorvaSceneNode {
 public:
  RatRaceTryAgainMenu();
  ~RatRaceTryAgainMenu() override;

  // "rrtryagain" at the middle of the interface layout.
  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  BitmapFont* font = nullptr;
};
