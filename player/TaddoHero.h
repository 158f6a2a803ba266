#pragma once

// The game core's and the object framework's way to the hero (core/HeroInterface.h),
// installed before main. Every call answers from the critter manager's hero when he
// is a Taddo; without one each keeps the interface's default, and his values are a
// record of the service's own, so the core may read and write them between loads.

#include "core/HeroInterface.h"

class Taddo;
class TaddoCam;

// The installed service, for those that put another in its place and back.
HeroInterface& GetTaddoHeroService();

// The critter manager's hero when he is a Taddo; null otherwise.
Taddo* FindHeroTaddo();

// The camera registered as "taddocam" when it is the hero's own; null otherwise.
TaddoCam* FindHeroCamera();
