#pragma once

// A ride's page of the pause menu: while the ride runs, "restart ride" and "quit ride" take
// the place of the area's counters, with the selection bar on the chosen line and the
// "select" line under them. The pause draws a ride's page through the hook its level
// registers under the area's name and reads the page's input through the input hook, once
// a frame, apart from the drawing. Each ride gives its layout, where its selection lives,
// when it is halted, who gets the restart and what quitting does.

#include <cstdint>

#include "ui/PauseUI.h"

class BitmapFont;
class TorvaScript;

struct RidePausePage {
  // The page applies when the current level's file name or its area is this.
  const char* areaName = nullptr;
  // Where the texts are centred, in the interface's layout.
  float columnX = 0.0f;
  float restartY = 0.0f;
  float quitY = 0.0f;
  float selectY = 0.0f;
  // The bar's left edge; below 0 the bar is centred on the column.
  float barX = -1.0f;
  // The line chosen, 0 restart or 1 quit; it persists between pauses.
  int32_t* selection = nullptr;
  // While it is true the ride offers no page (a try-again menu is up, the hero falls...).
  bool (*halted)() = nullptr;
  // The script the restart confirmation sends restartValue to; null sends nothing.
  TorvaScript* (*restartTarget)() = nullptr;
  int32_t restartValue = 0;
  // Run when the player confirms the quit.
  void (*quit)() = nullptr;

  // Whether the page stands in for the counters now.
  bool Applies() const;
  // Draws the page with the font when it applies; false leaves the page to the pause.
  bool Draw(BitmapFont* font) const;
  // Reads the page's input when it applies: up or down moves the selection (and only
  // moves it that frame), accept opens the restart or quit confirmation.
  void HandleInput() const;
};

// The hero's top script: the restart target of the rides whose ride state is on him.
TorvaScript* RidePauseHeroScript();

// A ride's quit confirmed: the pause closes and the hero leaves for the area of the level,
// arriving at the locator. Quitting this way costs no life.
void LeaveRideFromPause(const char* levelPath, const char* area, const char* locator);

// Registers the page with the pause under its area's name: its drawing with the pause's
// counters font, and its input once a frame.
template <const RidePausePage& (*Page)()>
void RegisterRidePausePage() {
  PauseUI::RegisterPageHook(Page().areaName, [](PauseUI& pause) { return Page().Draw(pause.GetCountersFont()); });
  PauseUI::RegisterPageInputHook(Page().areaName, [](PauseUI& /*pause*/) { Page().HandleInput(); });
}
