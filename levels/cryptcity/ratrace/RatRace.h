#pragma once

// The rat race rodeo's names and the messages its objects send one another. Critter
// names are found without regard to case; the boss's name is written both ways.

#include <cstdint>

class TaddoCam;
class TorvaScript;

namespace ratrace {

inline constexpr const char* kBossName = "mrsg";
inline constexpr const char* kRatName = "rodeorat";
inline constexpr const char* kWallName = "ratWall";
inline constexpr const char* kCollapsedName = "mrsgcollapsed";
inline constexpr const char* kCowboyName = "taddocowboy";
inline constexpr const char* kCutsceneRegion = "cutscene";
inline constexpr const char* kExitPrefix = "Exit";
inline constexpr const char* kRockPrefix = "rockchunk";
inline constexpr const char* kRiderBone = "locator_taddo";
inline constexpr const char* kCowboyModel = "taddocowboy_base";
inline constexpr const char* kHeroModel = "taddo_base";
inline constexpr const char* kRidingStateClass = "TaddoOnRatMain";

// The cutscene region's answer to whether it has triggered.
inline constexpr int32_t kRegionAskTriggered = 20;

// The rat's orders to its rider, on entering its states 1, 2, 3 and 6..14.
inline constexpr int32_t kRiderRock = 27;
inline constexpr int32_t kRiderWall = 28;
inline constexpr int32_t kRiderShockwave = 29;
inline constexpr int32_t kRiderStateBase = 24;

// To the rat.
inline constexpr int32_t kRatRockStrike = 20;
inline constexpr int32_t kRatShockwave = 21;
inline constexpr int32_t kRatBossReady = 22;
inline constexpr int32_t kRatRiderDied = 23;
inline constexpr int32_t kRatTryAgain = 24;
inline constexpr int32_t kRatGiveUp = 25;
inline constexpr int32_t kRatMount = 26;
inline constexpr int32_t kRatFightWon = 27;

// To the boss.
inline constexpr int32_t kBossTakeHit = 0;
inline constexpr int32_t kBossResetScreams = 21;
inline constexpr int32_t kBossHeroDied = 24;
inline constexpr int32_t kBossCollapse = 25;
inline constexpr int32_t kBossFightOver = 26;

// Whether the zone's cutscene region has played; a missing region has not.
bool CutsceneTriggered(TorvaScript* asker);

// The hero camera's follow springs while he rides, and back after the ride.
void SetRideCameraSprings(TaddoCam& camera);
void SetNormalCameraSprings(TaddoCam& camera);

}  // namespace ratrace
