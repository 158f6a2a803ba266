#pragma once

// What level scripts share: looking up critters, clips, sounds and locators by name, and
// placing a node at a locator.

#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "objects/HitInfo.h"
#include "render/models/ModelCache.h"
#include "scene/MessageArgument.h"
#include "world/AnimationClip.h"

class Critter;
class Taddo;
class TorvaSceneNode;
class TorvaScript;
class WaveAsset;
struct Locator;

namespace level_common {

Taddo* Hero();
Critter* FindCritter(const std::string& name);
// The critter's top script; null when the critter or its script is missing.
TorvaScript* TopScriptOf(const std::string& name);
void SendTo(const std::string& name, TorvaScript* sender, int32_t number, MessageArgument argument = {});
AssetHandle<AnimationClip> Clip(std::string_view name);
AssetHandle<WaveAsset> Sound(std::string_view name);
ModelHandle Model(std::string_view name);
// The clip from its start, once or looping, forwards; nothing for a missing node or clip.
void PlayClip(TorvaSceneNode* node, std::string_view name, bool loop);
const Locator* FindLocator(std::string_view name);
// At the locator's place, turned along its direction; false when it is missing.
bool PlaceAt(TorvaSceneNode* node, const Locator* locator);
void SetHidden(TorvaSceneNode* node, bool hidden, bool wholeSubtree = false);
// The subtitle of a line: its localized text keyed by the sound's file name without
// folder or extension, shown for the sound's length.
void QueueSoundSubtitle(const AssetHandle<WaveAsset>& sound);
// The key a sound's subtitle is filed under ("...\reggie_q_ms_03.wav" -> "reggie_q_ms_03").
std::string SubtitleKey(std::string_view soundName);
// A critter spawned at the locator (or the origin when it is missing), hidden and saved
// with the zone's objects under the two names.
Critter* SpawnSavedHidden(const std::string& name, const std::string& type, std::string_view model,
                          const Locator* at, std::string_view blockName, std::string_view instanceName);

}  // namespace level_common
