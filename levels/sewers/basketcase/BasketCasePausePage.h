#pragma once

// The basket-case ride's page of the pause menu: restart the ride (the hero's ride state
// hears 29 on "yes") or quit it for the stealth room, while the ride is not halted.
// Registered with the pause under "basketcase".

class BitmapFont;

// Draws the page with the pause's font when it applies; false leaves the page to the pause.
bool UpdateBasketCasePausePage(BitmapFont* font);
// Reads the page's input, once a frame while it applies.
void HandleBasketCasePauseInput();
// The quit confirmation's callback: closes the pause and leaves for the stealth room,
// costing no life.
void QuitBasketCaseRide();
