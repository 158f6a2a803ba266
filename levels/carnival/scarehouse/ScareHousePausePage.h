#pragma once

// The scare house's page of the pause menu: while the ride runs, "restart ride" and
// "quit ride" take the place of the area's counters. The pause draws the page through
// the hook registered under "scarehouse" and reads its input through the input hook,
// once a frame in its late update, apart from the drawing. Its selection and the
// try-again flag it yields to are the ride's shared values (RideState.h).

#include <cstdint>

class BitmapFont;

struct ScareHousePausePage {
  static constexpr float kColumnX = 750.0f;
  static constexpr float kRestartY = 520.0f;
  static constexpr float kQuitY = 588.0f;
  static constexpr float kSelectY = 678.0f;

  // Whether the ride's page stands in for the counters: the current level's file name or
  // area is "scarehouse" and the ride's try-again menu is not open.
  static bool Applies();
  // Reads the page's input: the selection, or the restart or quit confirmation. Once per
  // frame, and only while the page applies.
  static void HandleInput();
};

// Draws the page with the pause's font when it applies; false leaves the page to the
// pause's own counters.
bool UpdateScareHousePausePage(BitmapFont* font);

// The quit confirmation's callback: closes the pause and leaves for the land of rides.
void QuitScareHouseRide();
