// The object framework's answer to the game core's calls (core/FrameworkInterface.h),
// installed before main.

#include "core/FrameworkInterface.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"

namespace {

// Forwards the core's critter calls to the current critter manager, which is looked up on every
// call, so it may come and go while this object stays installed. Without a manager the calls do
// nothing and a spawn returns null.
class ObjectFramework final : public FrameworkInterface {
 public:
  ObjectFramework() { CoreServices::SetFramework(this); }
  ~ObjectFramework() override {
    // Uninstalls only itself, so a framework set later by someone else stays in place.
    if (&CoreServices::GetFramework() == this) CoreServices::SetFramework(nullptr);
  }

  void LoadDamageTable(const std::string& levelName, const TextData& damageFile) override {
    if (CritterManager* manager = GetCritterManager()) manager->LoadDamageTable(damageFile, levelName);
  }
  TorvaSceneNode* SpawnCritterFromData(const std::string& name, const std::string& type, const char* typeNameOverride,
                                       const ModelHandle& model, const TextData& block) override {
    CritterManager* manager = GetCritterManager();
    return manager != nullptr ? manager->SpawnCritterFromData(name, type, typeNameOverride, model, block) : nullptr;
  }
  void BroadcastCritterMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    if (CritterManager* manager = GetCritterManager()) manager->BroadcastMessage(sender, number, argument);
  }
  void WriteObjectsSection(std::string& text) override {
    if (CritterManager* manager = GetCritterManager()) manager->WriteObjectsSection(text);
  }
  void ClearCritters() override {
    if (CritterManager* manager = GetCritterManager()) manager->Clear();
  }
};

// Does the same for the camera calls, with the same check before it uninstalls itself.
class ObjectCameras final : public FrameworkCameras {
 public:
  ObjectCameras() { CoreServices::SetCameras(this); }
  ~ObjectCameras() override {
    if (&CoreServices::GetCameras() == this) CoreServices::SetCameras(nullptr);
  }

  // The leading :: is needed: without it the name would find this member and call itself forever.
  void CreateCameraManager() override { ::CreateCameraManager(); }
  void DestroyCameraManager() override { ::DestroyCameraManager(); }
  void UpdateCameras() override {
    if (CameraManager* manager = GetCameraManager()) manager->UpdateFrame();
  }
};

// Constructing these two objects is what installs them, so they must stay even though nothing else
// here names them. They are destroyed in reverse order, the cameras first.
ObjectFramework g_framework;
ObjectCameras g_cameras;

}  // namespace
