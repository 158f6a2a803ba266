#pragma once

// The nodes of the land of rides' five cannons: plain critters, one type each so that
// the zone can give each its own model.

#include "objects/Critter.h"

class CannonA : public Critter {};
class CannonB : public Critter {};
class CannonC : public Critter {};
class CannonD : public Critter {};
class CannonE : public Critter {};
