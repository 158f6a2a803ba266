#pragma once

// The bakery's oven: a critter node; its script bakes the gingerdead men.

#include "objects/Critter.h"

class Oven : public Critter {};
