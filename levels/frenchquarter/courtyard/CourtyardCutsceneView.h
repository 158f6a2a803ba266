#pragma once

// How the courtyard's cutscenes give the view back: played through, the closing
// shot, the hero camera snapped to it and a one-second blend to the player's camera;
// skipped, the player's camera at once.

void ReturnViewAfterCutscene(bool skipped, const char* closingShot);
