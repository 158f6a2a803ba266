#pragma once

// What the docks' scripts share: the levels' look-ups, the names the zone's objects go
// by, a camera shake and the region triggers' test of a move.

#include "foundation/math/Vector3.h"
#include "levels/common/LevelLookups.h"

class TorvaSceneNode;

namespace docks {

inline constexpr const char* kPig = "bigpig";
inline constexpr const char* kCymbals = "cymbals";
inline constexpr const char* kPad = "activator_bigpig";
inline constexpr const char* kRope = "SafeHookRope";
inline constexpr const char* kSwitch = "switchSafe";
inline constexpr const char* kReward = "RewardBigPig";
inline constexpr const char* kExitDoors = "bigPigExitDoors";
inline constexpr const char* kBridgeRegion = "bridgeCameraRegion";
inline constexpr const char* kNoDropLocator = "locator_noCymbalDrop";
inline constexpr const char* kSwitchEffect = "particle_safeSwitch";
// The hero's main script, as its class name reads.
inline constexpr const char* kHeroMainClass = "taddomain";
// One-shot cues at a node.
inline constexpr uint32_t kCueFlags = 0x20;
// The shake the pig's strides and the safe's landing give the view.
inline constexpr float kShakeMagnitude = 0.75f;

using level_common::Hero;
using level_common::FindCritter;
using level_common::TopScriptOf;
using level_common::SendTo;
using level_common::Clip;
using level_common::Sound;
using level_common::PlayClip;
using level_common::FindLocator;
using level_common::PlaceAt;
using level_common::SetHidden;

// The current camera shakes by the magnitude for half as many seconds.
void ShakeCurrentCamera(float magnitude);
// The region triggers see the node's move from one point to another.
void TestRegions(TorvaSceneNode* node, const Vector3& from, const Vector3& to, bool placed = false);
// Whether the hero's top script is his main script.
bool HeroOnMainScript();

}  // namespace docks
