#pragma once

// The message numbers the doll-boss arena's scripts send one another, and the names they
// find one another by.

#include <cstdint>

namespace arena {

// To the trains.
inline constexpr int32_t kTrainStop2 = 2;
inline constexpr int32_t kTrainRunPath1 = 20;  // 21, 22: paths 2 and 3
inline constexpr int32_t kTrainArmCrunch = 23;  // argument: 0 or 1
inline constexpr int32_t kTrainCollide = 24;    // argument: 0 or 1
// To the switches.
inline constexpr int32_t kSwitchBackUp = 8;
inline constexpr int32_t kSwitchTrainRunning = 20;
inline constexpr int32_t kSwitchTrainsStopped = 21;
inline constexpr int32_t kSwitchUsed = 22;
inline constexpr int32_t kSwitchLocked = 23;
// To the doll.
inline constexpr int32_t kDollHit = 20;
inline constexpr int32_t kDollBattleBegins = 22;
inline constexpr int32_t kDollDies = 23;
inline constexpr int32_t kDollBattleOver = 24;
inline constexpr int32_t kDollFinalHit = 25;
// To a poodle target: blow up.
inline constexpr int32_t kTargetBlowUp = 20;
// To a cutscene region: has it played? The argument points at a cleared bool.
inline constexpr int32_t kRegionAskTriggered = 20;
// To the arrival locators: play the post-boss song.
inline constexpr int32_t kLocatorPostBossMusic = 26;

inline constexpr const char* kDoll = "dollyboss";
inline constexpr const char* kHatch = "entryhatch";
inline constexpr const char* kPrelude = "dollyPreludeCutscene";
inline constexpr const char* kTrains[2] = {"train_aa", "train_ab"};
inline constexpr const char* kSwitches[3] = {"trainSwitchA", "trainSwitchB", "trainSwitchC"};
inline constexpr const char* kPads[3] = {"activator_trainswitcha", "activator_trainswitchb", "activator_trainswitchc"};

}  // namespace arena
