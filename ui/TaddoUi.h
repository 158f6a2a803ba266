#pragma once

// The user interface's side of the game core's seams (core/GameUiInterface.h and
// core/HudInterface.h), installed before main: the per-level GameUI and HUD are ui/'s
// own, and the core's text, subtitle and fade calls reach the current HUD. Every call
// does nothing while there is no HUD.

class GameUiInterface;
class HudInterface;

// The installed services, for those that put others in their place and back.
GameUiInterface& GetTaddoUiService();
HudInterface& GetTaddoHudService();
