/*
 * Keeps the game's cameras in a map and decides which one the engine draws through. Each frame
 * UpdateFrame refreshes the isCurrent flags and the blend countdown, then hands the engine either
 * the current camera or a blended render camera. SwitchToCamera and RestorePlayerCamera sit on top
 * and share one saved name, which is how a scripted view finds its way back. CreateCameraManager
 * has to run first; until then SwitchToCamera returns null.
 */
#include "objects/CameraManager.h"

#include <algorithm>

#include "core/HeroInterface.h"
#include "core/HudInterface.h"
#include "foundation/Strings.h"
#include "foundation/math/Quaternion.h"
#include "objects/AnimCam.h"
#include "objects/GameCam.h"
#include "render/models/GatorNode.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

namespace {

CameraManager* g_cameraManager = nullptr;
bool g_notifyHud = false;

// Built on first use and never deleted, so the string stays valid for code that runs during
// shutdown.
std::string& SavedName() {
  static std::string* const name = new std::string();
  return *name;
}

TorvaEngine* Engine() { return TorvaEngine::Instance(); }

// The engine must never draw through a camera that is about to go.
void ForgetActiveCamera(const TorvaCamera* camera) {
  TorvaEngine* engine = Engine();
  if (engine != nullptr && camera != nullptr && engine->GetActiveCamera() == camera) engine->SetActiveCamera(nullptr);
}

}  // namespace

CameraManager::CameraManager() = default;

CameraManager::~CameraManager() {
  for (auto& [name, camera] : cameras_) {
    ForgetActiveCamera(camera);
    // A camera in a tree belongs to the scene, which deletes it after its Destroy.
    if (camera->GetParent() != nullptr) {
      camera->Destroy();
    } else {
      delete camera;
    }
  }
  cameras_.clear();
  // The unique_ptr frees the render camera after this body ends, so the engine has to let go of it
  // here.
  ForgetActiveCamera(renderCamera_.get());
}

bool CameraManager::AddCamera(std::string_view name, GameCam* camera) {
  if (camera == nullptr) return false;
  std::string key = ToLower(name);
  camera->SetName(key);
  camera->SetFarPlane(farPlane);
  // An existing entry is left alone, but the rejected camera has already been given the name and
  // far plane.
  return cameras_.emplace(std::move(key), camera).second;
}

GameCam* CameraManager::FindCamera(std::string_view name) const {
  // The keys are in lower case. The current camera is found by its own key every frame, and
  // a level's camera names are longer than a string holds without the heap: a name with no
  // capital is looked up as it stands.
  const bool folded = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  // Searching by string_view without building a string relies on the map's std::less<> comparator.
  const auto found = folded ? cameras_.find(name) : cameras_.find(ToLower(name));
  return found != cameras_.end() ? found->second : nullptr;
}

void CameraManager::SetDefaultCamera(std::string_view name) { defaultName_ = ToLower(name); }

void CameraManager::RemoveCamera(std::string_view name) {
  const std::string key = ToLower(name);
  const auto found = cameras_.find(key);
  if (found == cameras_.end()) return;
  GameCam* camera = found->second;
  // Erased before any new switch, so SetCurrentCamera below finds no previous camera under this
  // name and neither deactivates it nor blends from it.
  cameras_.erase(found);
  ForgetActiveCamera(camera);
  camera->Destroy();
  // When no camera is left, currentName_ keeps the removed name; it finds nothing, and
  // UpdateRenderCamera returns null.
  if (key != currentName_) return;
  if (cameras_.count(defaultName_) != 0) {
    SetCurrentCamera(defaultName_, 0.0f);
  } else if (!cameras_.empty()) {
    SetCurrentCamera(cameras_.begin()->first, 0.0f);
  }
}

void CameraManager::Clear() {
  // Otherwise a later restore would look for a camera that this call destroys.
  SavedName().clear();
  g_notifyHud = false;
  for (auto& [name, camera] : cameras_) {
    ForgetActiveCamera(camera);
    camera->Destroy();
  }
  cameras_.clear();
  currentName_.clear();
  defaultName_.clear();
}

void CameraManager::SetCurrentCamera(std::string_view name, float blendTime) {
  const std::string key = ToLower(name);
  // Choosing the current camera again stops here, so its Activate does not run and an AnimCam's
  // timer is not restarted.
  if (key.empty() || key == currentName_) return;
  GameCam* camera = FindCamera(key);
  if (camera == nullptr) return;

  camera->Activate();
  previousName_ = currentName_;
  currentName_ = key;
  if (TorvaEngine* engine = Engine()) engine->SetActiveCamera(camera);
  blendRemaining_ = blendTime;

  GameCam* previous = FindCamera(previousName_);
  if (previous != nullptr) previous->Deactivate();
  if (blendTime != 0.0f && previous != nullptr) {
    blendTotal_ = blendTime;
    // A blend during a blend starts again from the camera that was current.
    snapshot_ = std::make_unique<GameCam>();
    snapshot_->SetPosition(*previous->GetPosition());
    snapshot_->SetRotation(*previous->GetRotation());
    snapshot_->SetFieldOfView(previous->fieldOfView);
  } else {
    blendTotal_ = 0.0f;
  }
}

void CameraManager::Update() {
  // A switch shows in isCurrent only once this runs; AnimCam::LateUpdate depends on the flag.
  for (auto& [name, camera] : cameras_) camera->isCurrent = name == currentName_;
  if (blendRemaining_ != 0.0f && blendTotal_ != 0.0f) {
    blendRemaining_ -= GatorNode::GetClock().GetStep();
    if (blendRemaining_ <= 0.0f) {
      // Set to exactly zero after an overshoot, because zero is what marks the blend as over here
      // and in UpdateRenderCamera.
      blendRemaining_ = 0.0f;
      snapshot_.reset();
    }
  }
}

TorvaCamera* CameraManager::UpdateRenderCamera() {
  GameCam* current = FindCamera(currentName_);
  if (current == nullptr) return nullptr;
  if (renderCamera_ == nullptr) renderCamera_ = std::make_unique<GameCam>();
  renderCamera_->CopyFrom(*current);
  if (snapshot_ == nullptr || blendRemaining_ == 0.0f) return current;

  // The share of the last blended pose that is kept. A 1 s blend in 0.25 s steps gives 0.75, then
  // 0.5 / 0.75 = 0.667, then 0.25 / 0.5 = 0.5; multiplied up, 0.75, 0.5 and 0.25 of the starting
  // position remain, so a still target is approached evenly.
  const float t = blendRemaining_ / blendTotal_;
  const float f = 1.0f - t;
  const Quaternion rotation = Quaternion::Slerp(*snapshot_->GetRotation(), *current->GetRotation(), f);
  const Vector3 position = current->GetWorldPosition() * f + snapshot_->GetWorldPosition() * t;
  const float fov = current->fieldOfView * f + snapshot_->fieldOfView * t;
  renderCamera_->SetRotation(rotation);
  renderCamera_->SetPosition(position);
  renderCamera_->SetFieldOfView(fov);

  // Each frame moves the remaining fraction of the way from the last blended pose,
  // so a blend lands on a moving camera too.
  snapshot_->SetRotation(rotation);
  snapshot_->SetPosition(position);
  snapshot_->SetFieldOfView(fov);
  blendTotal_ = blendRemaining_;
  return renderCamera_.get();
}

void CameraManager::UpdateFrame() {
  Update();
  TorvaCamera* camera = UpdateRenderCamera();
  // Passed on even when null, so the engine does not keep last frame's camera.
  if (TorvaEngine* engine = Engine()) engine->SetActiveCamera(camera);
}

CameraManager* GetCameraManager() { return g_cameraManager; }

void CreateCameraManager() {
  if (g_cameraManager == nullptr) g_cameraManager = new CameraManager();
}

void DestroyCameraManager() {
  delete g_cameraManager;
  g_cameraManager = nullptr;
}

GameCam* SwitchToCamera(std::string_view name, float duration, bool reverse, float blendTime) {
  CameraManager* manager = GetCameraManager();
  GameCam* camera = manager != nullptr ? manager->FindCamera(name) : nullptr;
  if (camera == nullptr) return nullptr;

  // Nested switches return to the first camera, normally the hero's.
  if (SavedName().empty()) SavedName() = manager->GetCurrentName();
  // Duration and direction go in before the switch, because SetCurrentCamera calls Activate, which
  // reads both.
  if (auto* timed = dynamic_cast<AnimCam*>(camera)) timed->duration = duration;
  camera->animationSpeed = reverse ? -1.0f : 1.0f;
  manager->SetCurrentCamera(name, blendTime);
  CoreServices::GetHero().TakeControlForCamera();
  return camera;
}

void RestorePlayerCamera(float blendTime) {
  if (CameraManager* manager = GetCameraManager()) {
    if (GameCam* current = manager->FindCamera(manager->GetCurrentName())) {
      if (!SavedName().empty()) {
        const std::string saved = SavedName();
        manager->SetCurrentCamera(saved, blendTime);
        // Emptied so that the next SwitchToCamera records its own camera to return to.
        SavedName().clear();
      }
      // A successful switch above has already deactivated this camera, so Deactivate can run twice
      // in one restore. This call matters when no name was saved or the saved camera is gone.
      if (current->IsAlive()) current->Deactivate();
    }
  }
  if (g_notifyHud) CoreServices::GetHud().SetFadeTime(0.25f);
  // Outside the manager test, so the hero gets control back even when there was no camera to
  // restore.
  CoreServices::GetHero().RestoreControlAfterCamera();
}

const std::string& GetSavedCameraName() { return SavedName(); }
void SetSavedCameraName(std::string_view name) { SavedName() = std::string(name); }

bool CameraSwitchNotifiesHud() { return g_notifyHud; }
void SetCameraSwitchNotifiesHud(bool notify) { g_notifyHud = notify; }

bool IsNodeUnderCeiling(TorvaSceneNode* node) {
  if (node == nullptr) return false;
  constexpr float kRadius = 0.01f;
  constexpr uint32_t kFlags = kCollideSkipMarkedTriangles;
  // The 0.02 lift exceeds the probe radius of 0.01, so the downward probe starts clear of a floor
  // at the node's own height.
  const Vector3 start = node->GetWorldPosition() + Vector3(0.0f, 0.02f, 0.0f);
  const Vector3 probe(0.0f, 0.7f, 0.0f);
  RefHandle<CollisionHit> up;
  RefHandle<CollisionHit> down;
  Collide(up, start, start + probe, kRadius, nullptr, kFlags);
  Collide(down, start, start - probe, kRadius, nullptr, kFlags);
  if (!up || !down || !up->IsHit() || !down->IsHit()) return false;
  // Surfaces flagged 0x1000 never count as a ceiling.
  if ((up->flags & 0x1000u) != 0) return false;
  // Each fraction is a share of the 0.7 probe, so a sum below 1 means a gap of roughly less than
  // 0.7: 0.4 + 0.3 passes, 0.6 + 0.5 does not. The upper surface must also face down and the lower
  // one up, which rules out steep walls.
  return up->fraction + down->fraction < 1.0f && up->plane.y < -0.5f && down->plane.y > 0.5f;
}
