#pragma once

// What the robot's three parts share: the hero and what he rides, critters and
// regions found by name, clips by name, bone points in the world and the camera
// shake of a stomp or a smack. A name that finds nothing gives null (or false), and
// the callers skip the step it was for.

#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "scene/MessageArgument.h"

class AnimationClip;
class Critter;
class GatorNode;
class Taddo;
class TorvaScript;
class TorvaSceneNode;

namespace vexmobot {

// A stomp or smack this close to the camera's subject shakes it.
constexpr float kShakeRange = 12.0f;

// The hero, named critters and their top scripts: the inside of the robot finds them the same way.
using insidevexmobot::Hero;
using insidevexmobot::SendToNamed;
using insidevexmobot::TopScriptOf;
// The critter of that name (any case), or null.
inline Critter* FindNamed(const std::string& name) { return insidevexmobot::FindNamedCritter(name); }
// The vehicle the hero rides, or null on foot.
Critter* HeroVehicle(const Taddo* hero);
// The clip from the animation cache; null when it is missing.
AssetHandle<AnimationClip> Clip(const std::string& name);
// Blends the named critter (or the node) to the clip when both exist.
bool BlendNamed(const std::string& critter, const std::string& clip, float seconds, bool loop);
bool Blend(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip, float seconds, bool loop);
// Plays the clip once or looping from its start; false when node or clip is missing.
inline bool Play(TorvaSceneNode* node, const std::string& clip, bool loop) {
  return insidevexmobot::PlayClip(node, clip, loop);
}
// The model's bone by name; -1 for a node without a model or a missing bone.
int32_t FindBone(const GatorNode* node, const std::string& name);
// The bone's model-space point turned by the node's world rotation plus the node's
// world position; the node's position for a bone the model lacks.
Vector3 BoneWorldPoint(GatorNode* node, int32_t bone);
// The node's world rotation times the bone's; the node's alone for a missing bone.
Quaternion BoneWorldRotation(GatorNode* node, int32_t bone);
// The shake of a blow at that distance: 2 - d/6 on the current camera within
// kShakeRange, half its magnitude long. False when nothing shook.
bool ShakeByDistance(float distance);
// Switches the named region on or off; false when the level has no such region.
bool SetRegionEnabled(const std::string& name, bool enabled);
// Clears the hero's control-enabled flag.
void TakeHeroControl();
// Taddo::EnableControl on the hero.
void GiveHeroControl();

}  // namespace vexmobot
