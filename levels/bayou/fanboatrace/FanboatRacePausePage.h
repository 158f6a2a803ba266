#pragma once

// The race's page of the pause menu while in "jimmysfanboat": the best race and
// best lap, and during a race the restart and quit options. The pause reads its
// input once per frame in its late update and draws the page in its render.

#include <cstdint>

class BitmapFont;
class PauseUI;

struct FanboatRacePausePage {
  static constexpr const char* kZoneName = "jimmysfanboat";
  // The opponent's script takes this as "restart the race".
  static constexpr int32_t kRestartMessage = 24;

  // Where the rows stand this frame.
  struct Layout {
    bool active = false;      // a race runs or is about to start
    bool showOptions = false; // active and not over
    float y0 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
  };
  // The rows for the current zone and race state.
  static Layout GetLayout();
  // Whether the level manager's current zone is the race's.
  static bool InRaceZone();

  // Draws the page; the pause's two fonts (either may be null).
  static void Draw(BitmapFont* font, BitmapFont* secondFont);
  // Reads the page's input: moves the selection, or opens the restart or quit
  // confirmation. Once per frame.
  static void HandleInput();
};

// The quit confirmation's callback: closes the pause and goes back to Jimmy's hub.
void QuitFanboatRace();
