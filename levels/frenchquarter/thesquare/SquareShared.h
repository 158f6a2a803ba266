#pragma once

// What the square's scripts share: the levels' look-ups, the square's critter names and
// the checked ways to reach the scripts of its clock platform and store doors.

#include <cstdint>
#include <string>
#include <string_view>

#include "levels/common/LevelLookups.h"
#include "player/NodeLink.h"

class ClockPlatformMain;
class StoreDoorMain;

namespace thesquare {

using level_common::Hero;
using level_common::FindCritter;
using level_common::TopScriptOf;
using level_common::SendTo;
using level_common::Clip;
using level_common::PlayClip;
using level_common::FindLocator;
using level_common::PlaceAt;
using level_common::SetHidden;

inline constexpr const char* kClockPlatform = "ClockPlatform";
inline constexpr const char* kBeret = "Beret";
inline constexpr const char* kJazzGuy = "skeletonJazzGuy";

// The critter the link holds while it stays in the scene, else the one of that name, which
// the link then holds: a script that reaches it every frame looks it up once.
Critter* HeldCritter(NodeLink& link, std::string_view name);
// The platform's script when the critter runs one of that class; null otherwise.
ClockPlatformMain* FindClockPlatform();
// The door's script when it is a store door; null otherwise.
StoreDoorMain* FindStoreDoor(const std::string& name);
bool IsHidden(const TorvaSceneNode* node);
// Places the hero at the named locator; false when either is missing.
bool PlaceHeroAt(const char* locator);

}  // namespace thesquare
