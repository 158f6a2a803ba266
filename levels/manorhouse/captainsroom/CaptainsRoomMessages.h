#pragma once

// The message numbers the captain's room's scripts send one another.

#include <cstdint>

namespace captainsroom {

// To Dolly: the mission scene has ended (open the passage), and the thanks scene has ended
// (the poodle goes, the third floor opens).
inline constexpr int32_t kDollyMissionGiven = 20;
inline constexpr int32_t kDollyThanked = 21;
// To the captain: let Dolly go and hold the thank-you scene's last pose.
inline constexpr int32_t kCaptainReleaseDolly = 20;
// To a cutscene region: has it played? The argument points at a cleared bool.
inline constexpr int32_t kRegionAskTriggered = 20;
// To the area exits: record the chapter when the hero leaves by them.
inline constexpr int32_t kAreaExitActivateChapter = 20;

}  // namespace captainsroom
