#pragma once

// What the game core asks of the object framework (objects/), which sits above
// it: the level load, the respawn broadcast and the zone saves drive the
// critter manager through here. The framework installs its own at start-up;
// with none installed every call does nothing, and tests install recording ones.

#include <cstdint>
#include <string>

#include "render/models/ModelCache.h"
#include "scene/MessageArgument.h"

class LoadScreen;
class TextData;
class TorvaScript;
class TorvaSceneNode;

class FrameworkInterface {
 public:
  virtual ~FrameworkInterface() = default;

  // The critter manager.
  // The damage table of the level (its folder name) from the game's damage file, which
  // the level load has read already.
  virtual void LoadDamageTable(const std::string& /*levelName*/, const TextData& /*damageFile*/) {}
  // A critter from a block of level data or zone state, placed, scripted and filed
  // under its name; null when none is made. A null typeNameOverride takes type.
  virtual TorvaSceneNode* SpawnCritterFromData(const std::string& /*name*/, const std::string& /*type*/,
                                               const char* /*typeNameOverride*/, const ModelHandle& /*model*/,
                                               const TextData& /*block*/) {
    return nullptr;
  }
  // HandleMessage of every live critter's top script.
  virtual void BroadcastCritterMessage(TorvaScript* /*sender*/, int32_t /*number*/, MessageArgument /*argument*/) {}
  // Appends the zone state's "[Objects]" section.
  virtual void WriteObjectsSection(std::string& /*text*/) {}
  // At zone unload: every critter destroyed, the damage table emptied, no hero.
  virtual void ClearCritters() {}
};

// The locator manager's side of the framework: the level load reads the zone's
// locators and restores their scripts, the frame loop and the load broadcast to
// them, the zone save writes them and the unload clears them; whatever ends an
// arrival (a fly-through, a cutscene) plays the held-back music and wakes the
// critters. The locator manager installs its own before main.
class FrameworkLocators {
 public:
  virtual ~FrameworkLocators() = default;
  // From the world's "Locators" section, pumping the screen (when there is one) per block.
  virtual void ReadLocators(const TextData& /*world*/, LoadScreen* /*screen*/) {}
  // The saved variables of the zone state's "Locators" section.
  virtual void LoadLocatorScripts(const TextData& /*zoneState*/) {}
  virtual void BroadcastLocatorMessage(TorvaScript* /*sender*/, int32_t /*number*/, MessageArgument /*argument*/) {}
  // Appends the zone state's "[Locators]" section.
  virtual void WriteLocatorsSection(std::string& /*text*/) {}
  // At zone unload and exit.
  virtual void ClearLocators() {}
  virtual void PlayPendingMusicAndWakeCritters(TorvaScript* /*sender*/) {}
};

// The camera manager's side of the framework: the main routine makes and
// destroys the manager, the game update runs its frame step. The camera
// manager installs its own before main.
class FrameworkCameras {
 public:
  virtual ~FrameworkCameras() = default;
  virtual void CreateCameraManager() {}
  virtual void DestroyCameraManager() {}
  // CameraManager::Update, then its render camera becomes the engine's active camera.
  virtual void UpdateCameras() {}
};

namespace CoreServices {

FrameworkCameras& GetCameras();
void SetCameras(FrameworkCameras* cameras);

// Installing null restores the default, which ignores every call.
FrameworkInterface& GetFramework();
void SetFramework(FrameworkInterface* framework);
FrameworkLocators& GetLocators();
void SetLocators(FrameworkLocators* locators);

}  // namespace CoreServices
