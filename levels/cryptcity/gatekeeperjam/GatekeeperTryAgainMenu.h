#pragma once

// The prompt after a wrong note at the harp: one line in the middle of the screen.
// Accept tries again (the jazz guy hears 27), back gives up (28); either way the menu
// then destroys itself. Made by the jazz guy and added under the scene root.

#include <cstdint>

#include "scene/TorvaSceneNode.h"

class BitmapFont;
class TorvaScript;

class GatekeeperTryAgainMenu : public TorvaSceneNode {
 public:
  explicit GatekeeperTryAgainMenu(TorvaScript* jazzGuy);
  ~GatekeeperTryAgainMenu() override;

  // "gktryagain" at the middle of the interface layout.
  void Render(const Matrix4& world) override;
  void LateUpdate() override;

  BitmapFont* font = nullptr;
};
