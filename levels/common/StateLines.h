#pragma once

// The saved lines of the switches, blocks and cannons that keep a state beside the critter's
// own variables: CritterMain's lines, then "\t\tstate = <n>;".

#include <cstdint>
#include <string>

class CritterMain;

std::string SaveCritterStateLines(CritterMain& script, int32_t state);

// One saved variable of a script's own: "\t<key> = <value>;".
std::string OneTabLine(const char* key, int32_t value);
