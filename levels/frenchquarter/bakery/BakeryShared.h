#pragma once

// What the bakery's scripts share: the names they look each other up by, the messages
// they send, and a few steps several of them take (the camera, regions, cues).

#include <cstdint>
#include <string_view>

#include "levels/common/LevelLookups.h"

class TorvaSceneNode;

namespace bakery {

using level_common::Clip;
using level_common::FindCritter;
using level_common::FindLocator;
using level_common::Hero;
using level_common::PlayClip;
using level_common::SendTo;
using level_common::SetHidden;
using level_common::TopScriptOf;

inline constexpr const char* kBlender = "blender";
inline constexpr const char* kWallSwitch = "wallswitch";
inline constexpr const char* kWallSwitchPad = "activator_wallswitch";
inline constexpr const char* kOven = "oven";
inline constexpr const char* kConveyor = "conveyor";
inline constexpr const char* kFlourSack = "floursack";
inline constexpr const char* kScale = "scale";
inline constexpr const char* kScalePad = "activator_scale";
inline constexpr const char* kDoor = "doorstorageroom";
inline constexpr const char* kCarryRegion = "DialogueTaddoCarry";
inline constexpr const char* kBlenderCamera = "camera_blender";
inline constexpr const char* kHeroCamera = "taddocam";
inline constexpr const char* kGingerPrefix = "Ginger";
inline constexpr const char* kOvenPrefix = "Oven";

// Sounds played once at a node follow it and report their end.
inline constexpr uint32_t kCueFlags = 0x20;

// A one-shot cue under the node, attached to it.
void PlayCue(std::string_view name, TorvaSceneNode* at, uint32_t flags = kCueFlags);
// The camera at once, no blend; nothing without a camera manager.
void CutToCamera(std::string_view name);
// Back to the hero's camera with no blend.
void CutToHeroCamera();
// The hero camera behind him again.
void ResetHeroCameraBehind();
// False when there is no such region.
bool SetRegionEnabled(std::string_view name, bool enabled);
// The node's forward axis (its rotation applied to +z).
Vector3 ForwardOf(const TorvaSceneNode* node);
// The hero turned (shortest arc from +z) to face the horizontal part of the direction;
// a direction with no horizontal part leaves him as he is.
void FaceHeroAlong(const Vector3& direction);

}  // namespace bakery
