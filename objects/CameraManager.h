#pragma once

// The registry of game cameras by lower-cased name. It knows which camera is
// current, switches between cameras with an optional timed blend and hands the
// renderer one camera a frame. Level scripts take the view with SwitchToCamera
// and give it back with RestorePlayerCamera. One instance, created at start-up.
// Main thread only.
//
// The game core reaches it through these calls: CreateCameraManager and
// DestroyCameraManager (start-up and shutdown), AddCamera, SetDefaultCamera and
// Clear (level load and unload), UpdateFrame (the game update's camera step),
// and the HUD-notify flag (set when the level load makes the HUD).

#include <map>
#include <memory>
#include <string>
#include <string_view>

class GameCam;
class TorvaCamera;
class TorvaSceneNode;

class CameraManager {
 public:
  CameraManager();
  // Deletes the registered cameras that no scene holds, destroys those a scene
  // still holds (the scene deletes them), and the render camera and snapshot.
  ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  // Names the camera after the lower-cased name and gives it the far plane.
  // The first camera under a name stays: false, and the caller keeps the new one.
  bool AddCamera(std::string_view name, GameCam* camera);
  GameCam* FindCamera(std::string_view name) const;
  void SetDefaultCamera(std::string_view name);
  // Unregisters and destroys the camera. A current camera hands the view to the
  // default camera, else to the first one left by name, else to none.
  void RemoveCamera(std::string_view name);
  // Destroys every camera; the render camera and a running blend's snapshot stay.
  void Clear();

  // Makes the camera current (Activate, then the previous one's Deactivate) and,
  // with a blend time, blends over it from the previous camera's pose and lens.
  // The current name, an empty or unknown one, does nothing.
  void SetCurrentCamera(std::string_view name, float blendTime);
  // The isCurrent flags, and the blend's countdown on the game clock.
  void Update();
  // The camera to draw through this frame: the current camera, or while a blend
  // runs the render camera between the blend's start and the current camera.
  // Null when no camera is current.
  TorvaCamera* UpdateRenderCamera();
  // The game update's camera step: Update, then UpdateRenderCamera becomes the
  // engine's active camera.
  void UpdateFrame();

  const std::string& GetCurrentName() const { return currentName_; }
  const std::string& GetDefaultName() const { return defaultName_; }
  const std::string& GetPreviousName() const { return previousName_; }
  float GetBlendRemaining() const { return blendRemaining_; }
  float GetBlendTotal() const { return blendTotal_; }
  // Null until the first frame with a current camera.
  GameCam* GetRenderCamera() const { return renderCamera_.get(); }
  // Null while no blend runs.
  GameCam* GetSnapshot() const { return snapshot_.get(); }
  const std::map<std::string, GameCam*, std::less<>>& GetCameras() const { return cameras_; }

  // Given to every camera that is added.
  float farPlane = 100.0f;

 private:
  std::map<std::string, GameCam*, std::less<>> cameras_;
  std::string currentName_;
  std::string defaultName_;
  std::string previousName_;
  float blendRemaining_ = 0.0f;
  float blendTotal_ = 0.0f;
  std::unique_ptr<GameCam> renderCamera_;
  std::unique_ptr<GameCam> snapshot_;
};

// The one manager; null before CreateCameraManager and after DestroyCameraManager.
CameraManager* GetCameraManager();
void CreateCameraManager();
void DestroyCameraManager();

// Takes the view for a named camera: remembers the camera to return to (only the
// first of nested switches does), sets a timed camera's duration (0: until told)
// and its path direction, switches, and takes the hero's control. Null, changing
// nothing, when no camera has the name.
GameCam* SwitchToCamera(std::string_view name, float duration, bool reverse, float blendTime);
// Back to the remembered camera; fades the HUD in when the HUD-notify flag is
// set; gives the hero control back.
void RestorePlayerCamera(float blendTime);

// The camera RestorePlayerCamera returns to; empty when no switch is pending.
const std::string& GetSavedCameraName();
void SetSavedCameraName(std::string_view name);
// While set, RestorePlayerCamera fades the HUD back in.
bool CameraSwitchNotifiesHud();
void SetCameraSwitchNotifiesHud(bool notify);

// Whether something solid lies just above and just below the node, close
// enough together that the hero camera must not rise above him.
bool IsNodeUnderCeiling(TorvaSceneNode* node);
