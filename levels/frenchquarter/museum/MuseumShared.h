#pragma once

// What the museum's scripts share: the names they find each other by and a few steps
// several of them take (cues, camera shakes, lightning).

#include <cstdint>
#include <string>
#include <string_view>

#include "levels/common/LevelLookups.h"

class TorvaSceneNode;
class TorvaScript;
class FireFlyNode;
struct Vector3;

namespace museum {

using level_common::Clip;
using level_common::FindCritter;
using level_common::FindLocator;
using level_common::Hero;
using level_common::Model;
using level_common::PlaceAt;
using level_common::PlayClip;
using level_common::SendTo;
using level_common::SetHidden;
using level_common::TopScriptOf;

inline constexpr const char* kBoss = "DinoBoss";
inline constexpr const char* kEntranceDoor = "doorEntrance";
inline constexpr const char* kDomeDoor = "DoorDome";
inline constexpr const char* kUpperCoil = "TeslaCoilUpper";
inline constexpr const char* kLowerCoil = "TeslaCoilLower";
inline constexpr const char* kZapHat = "zapHat";
inline constexpr const char* kFloorChunk = "dinoFloorChunk";
inline constexpr const char* kRoofRain = "museumopenroofrain";
inline constexpr const char* kHeroCamera = "taddocam";

// Cues played once at a node follow it.
inline constexpr uint32_t kCueFlags = 32;
// A node drawn at full brightness, without the scene's lights.
inline constexpr uint32_t kFlagFullBright = 0x200;

bool BossAlive();
void PlayCue(std::string_view name, TorvaSceneNode* at, uint32_t flags = kCueFlags);
// The current camera shaken; nothing without one.
void ShakeCurrentCamera(float magnitude, float duration);
// A white flash over the screen under the scene root, centred at a point of the 640 x 480
// screen; the default centre is the middle.
void AddLightningFlash(float rise, float fall, float x = 320.0f, float y = 240.0f);
// An effect spawned under a unique name at the locator, turned along its K axis; null
// without the particle manager or the effect.
FireFlyNode* SpawnEffectAtLocator(std::string_view uniqueName, std::string_view effect, std::string_view locator);
// The model, when the name is a plain asset name; false (and the model kept) otherwise.
bool SetModelByName(TorvaSceneNode* node, const std::string& modelName);
// The hero camera snapped to the pose of the current camera.
void SnapHeroCameraToCurrent();
// The node's world forward axis.
Vector3 ForwardOf(const TorvaSceneNode* node);

}  // namespace museum
