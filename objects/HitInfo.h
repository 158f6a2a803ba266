#pragma once

#include <string>

// The damage record sent as the argument of script message 0 (a hit).
// The framework builds it for monster bumps and reads it when a monster is
// hit; the hero builds it for his attacks. Receivers look up the damage
// table by (source, attackKind).
struct HitInfo
{
    std::string source;      // type name of the node that deals the hit
    std::string attackKind;  // "punch...", "spin", "headslam", "bump", ...
    float damageFactor = 1.0f;
    int blockable = 1;       // 0: no block turns it aside
};
