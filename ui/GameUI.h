#pragma once

// The per-level interface root: the main loop makes one before each level and deletes
// it after. Each frame it measures the real-time step the widgets fly on with (it keeps
// running while the game clock is paused) and runs the shader cache's pass. It owns the
// interface render layer (3), on which it only sets the blending up.

#include <cstdint>

#include "core/GameUiInterface.h"

class BitmapFont;

class GameUI : public GameUIBase {
 public:
  GameUI();
  ~GameUI() override;

  // The current one, or null.
  static GameUI* Get();

  void Update() override;
  void Draw() override;

  // While false the layer does nothing and the HUD stops after its fades. The shop's
  // menus set it; nothing clears it.
  bool visible = true;
  // "font".
  BitmapFont* font = nullptr;
  // Never set here; the shop's menus skip their frame while it holds 2 or 3.
  int32_t screenState = 0;
  // Real seconds between the last two updates.
  float frameStep = 0.0f;
  // Seconds (GetSeconds) of the last update.
  double lastTime = 0.0;
};
