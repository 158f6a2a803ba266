#pragma once

// The zombie guidance counselor's names and message numbers, shared by its objects. The
// objects find one another by these names only; names are looked up without regard to
// case, but the node names compared directly (the place, the carried object, the class
// name of an asker) are compared as written.

#include <cstdint>

namespace zgc {

inline constexpr const char* kLight = "gbcml";
inline constexpr const char* kImpCrypt = "cryptimp";
inline constexpr const char* kReward = "rewardzgc";
inline constexpr const char* kExitDoor = "doorExitZGC";
inline constexpr const char* kHeroCamera = "taddocam";
inline constexpr const char* kZombiePrefix = "zombie";
inline constexpr const char* kImpPrefix = "zgcimp";
inline constexpr const char* kPadPrefix = "activator_gbcml";
// The class name an imp's script is registered under, as the registry keeps it.
inline constexpr const char* kImpClass = "zgcimpmain";

// The pads and crypts in the order the light's start and reset visit them.
inline constexpr const char* kPads[] = {"activator_gbcmlhula", "activator_gbcmlbaker", "activator_gbcmlbelle",
                                        "activator_gbcmlclown", "activator_gbcmlfootball"};
inline constexpr const char* kCrypts[] = {"crypthula", "cryptbaker", "cryptbelle", "cryptclown", "cryptfootball"};
// The reset's order of the zombies.
inline constexpr const char* kZombies[] = {"zombiehulagirl", "zombiebaker", "zombieclown", "zombiebelle",
                                           "zombiefootball"};

// Broadcasts every object hears.
inline constexpr int32_t kMessageHeroRespawned = 2;
inline constexpr int32_t kMessageZoneLoaded = 6;
inline constexpr int32_t kMessageWhammyStarted = 9;
inline constexpr int32_t kMessageHeroArrived = 15;

// To the light.
inline constexpr int32_t kLightPickedUp = 20;
inline constexpr int32_t kLightPutDown = 21;
inline constexpr int32_t kLightSetSaved = 25;
inline constexpr int32_t kLightSetLost = 26;
inline constexpr int32_t kLightGetSaved = 27;
inline constexpr int32_t kLightGetLost = 28;
inline constexpr int32_t kLightSetPlace = 29;
inline constexpr int32_t kLightGetPlace = 30;
inline constexpr int32_t kLightReset = 31;
inline constexpr int32_t kLightGetWhammys = 32;

// To a zombie.
inline constexpr int32_t kZombieReset = 20;

// To a crypt.
inline constexpr int32_t kCryptAbsorb = 20;
inline constexpr int32_t kCryptWake = 21;
inline constexpr int32_t kCryptClose = 22;

// To the imp crypt.
inline constexpr int32_t kImpCryptImpDied = 20;
inline constexpr int32_t kImpCryptReset = 21;
inline constexpr int32_t kImpCryptWin = 22;

// To an imp.
inline constexpr int32_t kImpDeathDone = 20;
inline constexpr int32_t kImpReset = 21;
inline constexpr int32_t kImpComeBack = 22;
inline constexpr int32_t kImpDance = 23;

// To the hero's top script: drop what he carries (argument: send it home).
inline constexpr int32_t kHeroDrop = 23;

// The three saved zombies that win the zone, the three lost that kill the hero.
inline constexpr int32_t kCountToEnd = 3;

}  // namespace zgc
