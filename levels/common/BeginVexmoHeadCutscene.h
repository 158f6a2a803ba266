#pragma once

// The start the Vexmo-head cutscenes share: the driver's own start, the hero as the puppet
// of actor 1 (shown, his whammy put away and its state kept for the end), Vexmo's head
// "vexmoHead_base" made as actor 2 and hidden until a step shows it, then step 0.

#include "levels/common/VexmoHeadCutscene.h"
#include "player/NodeLink.h"

// Actors as the shared start makes them.
inline constexpr int32_t kVexmoHeadActorHero = 1;
inline constexpr int32_t kVexmoHeadActorHead = 2;

void BeginVexmoHeadCutscene(VexmoHeadCutscene& cutscene, NodeLink& hero, bool& savedWhammyReady);
