// The object framework's answer to the level load's calls (core/LevelFramework.h),
// installed before main.

#include "core/LevelFramework.h"

#include "objects/AnimCam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/DebugCam.h"
#include "objects/GameCam.h"
#include "objects/LocatorMain.h"
#include "objects/LocatorManager.h"
#include "foundation/Strings.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"

namespace {

void AddUnderRoot(TorvaSceneNode* node) {
  if (SceneManager* scene = SceneServices::GetSceneManager()) scene->AddNode(node, 0);
}

// Registered, then handed to the scene, which owns it either way.
void AddCamera(const std::string& name, GameCam* camera) {
  if (CameraManager* cameras = GetCameraManager()) cameras->AddCamera(name, camera);
  AddUnderRoot(camera);
}

// Turns a failed lookup, passed in as null, into false and leaves the caller's place as it was.
// Only the location, the k axis and the weak script reference are copied.
bool CopyPlace(const Locator* locator, LocatorPlace& place) {
  if (locator == nullptr) return false;
  place.location = locator->location;
  place.k = locator->k;
  place.script = locator->script;
  return true;
}

// A locator with no live script, or with a script of another class, fails the cast and is refused.
// The block name is tested, not the instance name the locator may be listed under. For example,
// "Locator_AreaLoad2" is cut to its first 16 characters and lower-cased to "locator_areaload",
// which matches; a shorter name is compared whole and does not.
bool IsAreaLoadLocator(const Locator& locator) {
  const auto* script = dynamic_cast<const AreaLoadLocatorMain*>(locator.GetScript());
  return script != nullptr && script->chapterStart &&
         ToLower(std::string_view(script->blockName).substr(0, 16)) == "locator_areaload";
}

// Passes the level load's calls to the critter, locator and camera managers. The manager is asked
// for anew on each call, so one that is replaced or not yet there needs no reinstall here. Without
// a manager, lookups give null or false and commands to it do nothing.
class ObjectLevelFramework final : public LevelFramework {
 public:
  ObjectLevelFramework() { CoreServices::SetLevelFramework(this); }
  ~ObjectLevelFramework() override {
    // Uninstalls only itself: a framework set later stays in place.
    if (&CoreServices::GetLevelFramework() == this) CoreServices::SetLevelFramework(nullptr);
  }

  TorvaSceneNode* SpawnCritter(const std::string& name, const std::string& type, const char* typeNameOverride,
                               const ModelHandle& model, const Vector3& position, const Quaternion& rotation,
                               int32_t zone) override {
    CritterManager* manager = GetCritterManager();
    return manager != nullptr ? manager->SpawnCritter(name, type, typeNameOverride, model, position, rotation, zone)
                              : nullptr;
  }
  void SendCritterMessageByPrefix(const std::string& prefix, TorvaScript* sender, int32_t number,
                                  MessageArgument argument) override {
    if (CritterManager* manager = GetCritterManager()) manager->SendMessageByPrefix(prefix, sender, number, argument);
  }
  // The level load knows critters as plain scene nodes. Null or a node of another type fails the
  // cast and is ignored, as in SetIdleClip and TouchRegions.
  void SetDataNames(TorvaSceneNode* critter, const std::string& blockName, const std::string& instanceName) override {
    if (auto* node = dynamic_cast<Critter*>(critter)) node->SetDataNames(blockName, instanceName);
  }
  void SetIdleClip(TorvaSceneNode* critter, const AssetHandle<AnimationClip>& clip) override {
    if (auto* node = dynamic_cast<Critter*>(critter)) node->SetIdleClip(clip);
  }
  TorvaSceneNode* FindCritter(const std::string& name) override {
    CritterManager* manager = GetCritterManager();
    return manager != nullptr ? manager->FindCritter(name) : nullptr;
  }
  void TouchRegions(TorvaSceneNode* critter) override {
    if (auto* node = dynamic_cast<Critter*>(critter)) node->TouchRegions();
  }

  bool FindLocator(const std::string& name, LocatorPlace& place) override {
    LocatorManager* manager = GetLocatorManager();
    return manager != nullptr && CopyPlace(manager->FindLocator(name), place);
  }
  // Locators are tried in the order of their lower-cased names, so of several chapter starts the
  // first by name wins, not the first in the world file.
  bool FindChapterStartLocator(LocatorPlace& place) override {
    LocatorManager* manager = GetLocatorManager();
    return manager != nullptr && CopyPlace(manager->FindLocatorIf(IsAreaLoadLocator), place);
  }
  // The index counts in name order, and one past the end gives false, so a caller can count up
  // from 0 until it fails.
  bool LocatorAt(size_t index, LocatorPlace& place) override {
    LocatorManager* manager = GetLocatorManager();
    return manager != nullptr && CopyPlace(manager->LocatorAt(index), place);
  }

  // Starts at the origin looking along +z, with the placement marked as pending before the camera
  // is registered.
  void AddDebugCamera() override {
    auto* camera = new DebugCam();
    camera->SetPosition(Vector3{0.0f, 0.0f, 0.0f});
    camera->SetRotation(Quaternion::FromDirection(Vector3{0.0f, 0.0f, 1.0f}));
    DebugCam::SetPlacementPending(true);
    AddCamera("DEBUGCAM", camera);
  }
  // The same name goes to the node and to the camera manager, so both lookups agree. The returned
  // pointer is for further set-up; the scene owns the camera, so the caller must not delete it.
  TorvaSceneNode* AddAnimCamera(const std::string& name, const Vector3& position, const Quaternion& rotation,
                                const Vector3& up, float fieldOfView, bool animated) override {
    auto* camera = new AnimCam();
    camera->SetName(name);
    camera->SetPosition(position);
    camera->SetFieldOfView(fieldOfView);
    camera->SetRotation(rotation);
    camera->SetUpVector(up);
    camera->playsPath = animated;
    AddCamera(name, camera);
    return camera;
  }
  // Sets no field of view or up vector, so the camera keeps those it was built with. The result is
  // true even when there is no camera manager to register it with.
  bool AddPlainCamera(const std::string& name, const Vector3& position, const Quaternion& rotation) override {
    auto* camera = new GameCam();
    camera->SetName(name);
    camera->SetPosition(position);
    camera->SetRotation(rotation);
    AddCamera(name, camera);
    return true;
  }
  void RemoveCamera(const std::string& name) override {
    if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera(name);
  }
  void SetCurrentCamera(const std::string& name, float blendTime) override {
    if (CameraManager* cameras = GetCameraManager()) cameras->SetCurrentCamera(name, blendTime);
  }
  void SetDefaultCamera(const std::string& name) override {
    if (CameraManager* cameras = GetCameraManager()) cameras->SetDefaultCamera(name);
  }
  void SetCameraFarPlane(float farPlane) override {
    if (CameraManager* cameras = GetCameraManager()) cameras->farPlane = farPlane;
  }
  void SetCameraHudNotify(bool notify) override { SetCameraSwitchNotifiesHud(notify); }
  // The saved camera name and the HUD flag are reset through free functions, so this happens even
  // without a camera manager, and neither carries over from the cleared cameras.
  void ClearCameras() override {
    if (CameraManager* cameras = GetCameraManager()) cameras->Clear();
    SetSavedCameraName("");
    SetCameraSwitchNotifiesHud(false);
  }
};

// Building this object installs the framework, and its destructor takes it out again at exit.
ObjectLevelFramework g_levelFramework;

}  // namespace
