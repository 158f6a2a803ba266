#pragma once

// What the scripts inside the robot share: the hero, critters found by name and their
// top scripts, and clips by name. A name that finds nothing gives null, and the callers
// skip the step it was for.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "scene/MessageArgument.h"

class AnimationClip;
class Critter;
class Taddo;
class TorvaScript;
class TorvaSceneNode;

namespace insidevexmobot {

// The hero's node, or null.
Taddo* Hero();
// The critter of that name, or null.
Critter* FindNamedCritter(const std::string& name);
// The top script of the critter of that name, or null.
TorvaScript* TopScriptOf(const std::string& name);
// HandleMessage on the named critter's top script; false when there is none.
bool SendToNamed(const std::string& name, TorvaScript* sender, int32_t number, MessageArgument argument);
// Plays the clip on the node when both exist; false otherwise.
bool PlayClip(TorvaSceneNode* node, const std::string& clip, bool loop);
// The node name of the sender's node, or empty.
std::string SenderNodeName(const TorvaScript* sender);

}  // namespace insidevexmobot
