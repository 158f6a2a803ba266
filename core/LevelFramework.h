#pragma once

// What the level load, the zone readers and hero creation ask of the object
// framework (objects/) beyond FrameworkInterface: critters made at a place,
// the marks of data-made critters, the entry locator, and the cameras a zone
// registers. The framework installs its own before main; with none installed
// nothing is made or found, and tests install recording ones.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/AssetCache.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector3.h"
#include "render/models/ModelCache.h"
#include "scene/MessageArgument.h"
#include "scene/ScriptRef.h"

class AnimationClip;
class TorvaSceneNode;
class TorvaScript;

// A locator's place and script, copied out of the locator manager.
struct LocatorPlace {
  Vector3 location;
  // The locator's forward axis.
  Vector3 k{0.0f, 0.0f, 1.0f};
  ScriptRef script;
};

class LevelFramework {
 public:
  virtual ~LevelFramework() = default;

  // Critters.
  virtual TorvaSceneNode* SpawnCritter(const std::string& /*name*/, const std::string& /*type*/,
                                       const char* /*typeNameOverride*/, const ModelHandle& /*model*/,
                                       const Vector3& /*position*/, const Quaternion& /*rotation*/,
                                       int32_t /*zone*/) {
    return nullptr;
  }
  virtual void SendCritterMessageByPrefix(const std::string& /*prefix*/, TorvaScript* /*sender*/, int32_t /*number*/,
                                          MessageArgument /*argument*/) {}
  // Saved with the zone state under the block's name.
  virtual void SetDataNames(TorvaSceneNode* /*critter*/, const std::string& /*blockName*/,
                            const std::string& /*instanceName*/) {}
  virtual void SetIdleClip(TorvaSceneNode* /*critter*/, const AssetHandle<AnimationClip>& /*clip*/) {}
  // The live critter filed under the (lower-cased) name, or null.
  virtual TorvaSceneNode* FindCritter(const std::string& /*name*/) { return nullptr; }
  // The regions that contain the critter see it enter.
  virtual void TouchRegions(TorvaSceneNode* /*critter*/) {}

  // Locators; false when there is none.
  virtual bool FindLocator(const std::string& /*name*/, LocatorPlace& /*place*/) { return false; }
  // The first in name order whose script is an arrival locator ("locator_areaload"
  // block) marked as a chapter start.
  virtual bool FindChapterStartLocator(LocatorPlace& /*place*/) { return false; }
  // In name order.
  virtual bool LocatorAt(size_t /*index*/, LocatorPlace& /*place*/) { return false; }

  // Cameras. Each camera made here is registered under its name and added to
  // the scene under the root.
  // The debug camera ("DEBUGCAM") at the origin looking along +z, placed at the
  // hero camera on its first use.
  virtual void AddDebugCamera() {}
  // A zone camera; null when none is made.
  virtual TorvaSceneNode* AddAnimCamera(const std::string& /*name*/, const Vector3& /*position*/,
                                        const Quaternion& /*rotation*/, const Vector3& /*up*/, float /*fieldOfView*/,
                                        bool /*animated*/) {
    return nullptr;
  }
  // A plain game camera; false when none is made.
  virtual bool AddPlainCamera(const std::string& /*name*/, const Vector3& /*position*/,
                              const Quaternion& /*rotation*/) {
    return false;
  }
  virtual void RemoveCamera(const std::string& /*name*/) {}
  virtual void SetCurrentCamera(const std::string& /*name*/, float /*blendTime*/) {}
  virtual void SetDefaultCamera(const std::string& /*name*/) {}
  virtual void SetCameraFarPlane(float /*farPlane*/) {}
  // While set, the player camera's return fades the HUD in.
  virtual void SetCameraHudNotify(bool /*notify*/) {}
  // Every camera destroyed, the saved camera name forgotten, the HUD notify cleared.
  virtual void ClearCameras() {}
};

namespace CoreServices {

// Installing null restores the default.
LevelFramework& GetLevelFramework();
void SetLevelFramework(LevelFramework* framework);

}  // namespace CoreServices
