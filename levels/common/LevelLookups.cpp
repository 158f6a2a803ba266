/*
 * These helpers turn a missing manager, critter or asset into a null, an empty handle or no
 * action, so level scripts can chain them without checking each step. A null from the locator
 * lookup, for instance, can go straight into the placing or spawning helper. Nothing is cached
 * here: each call asks the managers again, so a result reflects what exists at that moment.
 */
#include "levels/common/LevelLookups.h"

#include "core/GameUiInterface.h"
#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/TorvaScript.h"
#include "scene/WaveAsset.h"

namespace level_common {

// Null both when there is no hero and when the hero is a critter of another class.
Taddo* Hero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

Critter* FindCritter(const std::string& name) { return GetCritterManagerInterface().FindCritter(name); }

TorvaScript* TopScriptOf(const std::string& name) {
  const Critter* critter = FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

void SendTo(const std::string& name, TorvaScript* sender, int32_t number, MessageArgument argument) {
  // A message to a missing critter, or to one without a script, is dropped and the sender is not
  // told.
  if (TorvaScript* script = TopScriptOf(name)) TorvaScript::Deliver(*script, sender, number, argument);
}

AssetHandle<AnimationClip> Clip(std::string_view name) { return FindHeroClip(std::string(name)); }

AssetHandle<WaveAsset> Sound(std::string_view name) {
  SoundManager* sounds = SoundManager::Instance();
  return sounds != nullptr ? sounds->Get(name) : AssetHandle<WaveAsset>();
}

ModelHandle Model(std::string_view name) {
  ModelCache* models = GetModelCache();
  return models != nullptr ? models->Get(name) : ModelHandle();
}

void PlayClip(TorvaSceneNode* node, std::string_view name, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model == nullptr) return;
  // The clip is looked up before the model is touched, so an unknown name leaves the present
  // animation running.
  if (const AssetHandle<AnimationClip> clip = Clip(name)) model->SetAnimation(clip, loop, false);
}

const Locator* FindLocator(std::string_view name) {
  const LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(name) : nullptr;
}

bool PlaceAt(TorvaSceneNode* node, const Locator* locator) {
  // Both are checked before anything moves, so false also means the node was left exactly as it
  // was.
  if (node == nullptr || locator == nullptr) return false;
  node->SetWorldPosition(locator->location);
  node->SetRotation(Quaternion::FromDirection(locator->k));
  return true;
}

void SetHidden(TorvaSceneNode* node, bool hidden, bool wholeSubtree) {
  if (node != nullptr) node->SetFlags(TorvaSceneNode::kFlagHidden, hidden, wholeSubtree);
}

std::string SubtitleKey(std::string_view soundName) { return StripExtension(GetFileName(soundName)); }

void QueueSoundSubtitle(const AssetHandle<WaveAsset>& sound) {
  // The name and the duration are both read through the handle, so an empty one has to stop here.
  if (!sound) return;
  CoreServices::GetGameUi().QueueSubtitle(SubtitleKey(sound->name), sound->duration);
}

Critter* SpawnSavedHidden(const std::string& name, const std::string& type, std::string_view model,
                          const Locator* at, std::string_view blockName, std::string_view instanceName) {
  // Place and facing fall back together: without a locator the critter gets the origin and the
  // default rotation.
  const Vector3 position = at != nullptr ? at->location : Vector3();
  const Quaternion rotation = at != nullptr ? Quaternion::FromDirection(at->k) : Quaternion();
  Critter* critter =
      GetCritterManagerInterface().SpawnCritter(name, type, "", Model(model), position, rotation, 0);
  // A failed spawn returns before the critter is hidden and named, so callers must expect null.
  if (critter == nullptr) return nullptr;
  // The subtree argument is left at false, so the flag is set on the critter alone and showing it
  // later takes the same plain call.
  SetHidden(critter, true);
  critter->SetDataNames(blockName, instanceName);
  return critter;
}

}  // namespace level_common
