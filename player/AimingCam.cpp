/*
 * Turns input into two clamped angles and the angles into a camera pose around a pivot. LateUpdate
 * hands the stick or keys to Turn, which moves pitch and yaw and rebuilds viewDirection through
 * GetOrientation; the pose is then made from viewDirection, not from the angles, so a changed
 * angle or frame shows only after a Turn. The constructor puts a crosshair in the scene and
 * Destroy takes it out.
 */
#include "player/AimingCam.h"

#include <algorithm>
#include <cmath>

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"

namespace {

SceneManager* GetScene() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetSceneManager() : nullptr;
}

// A limit pair given the wrong way round still holds the angle between them; a NaN
// angle comes back to the nearer limit's side rather than staying NaN.
float Clamp(float value, float low, float high) {
  if (low > high) std::swap(low, high);
  if (std::isnan(value)) return low;
  return std::min(std::max(value, low), high);
}

}  // namespace

// Without a root no crosshair is made and the pointer stays null, which Destroy accepts; the
// hero's control is taken either way.
AimingCam::AimingCam() {
  SceneManager* scene = GetScene();
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    crosshair = CoreServices::GetGameUi().CreateAimingCrosshair();
    if (crosshair != nullptr) scene->AddNode(crosshair, 0);
  }
  CoreServices::GetHero().SetControlEnabled(false);
}

AimingCam::~AimingCam() = default;

Quaternion AimingCam::GetOrientation() const {
  // Read the product from the right: pitch about x comes first, then the base rotation, the yaw
  // about y and last the frame.
  Quaternion orientation = yawFrame;
  orientation.Multiply(Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), yaw));
  orientation.Multiply(baseRotation);
  orientation.Multiply(Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), pitch));
  return orientation;
}

void AimingCam::Turn(float x, float y, float dt, bool reverseVertical) {
  float yawRate = yawSpeed * x;
  if (reverseYaw) yawRate = -yawRate;
  float pitchRate = pitchSpeed * y;
  if (reverseVertical) pitchRate = -pitchRate;
  // With pitchSpeed 2, y 1 and dt 0.1 the pitch falls by 0.2 before the clamp. The default limits
  // are all 0, which pins both angles at 0 until limits are set.
  pitch = Clamp(pitch - dt * pitchRate, pitchMin, pitchMax);
  yaw = Clamp(yaw - dt * yawRate, yawMin, yawMax);
  const Vector3 direction = GetOrientation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  const float length = std::sqrt(direction.LengthSquared());
  // A zero or non-finite length keeps the last good direction.
  if (length > 0.0f && std::isfinite(length)) viewDirection = direction * (1.0f / length);
}

void AimingCam::LateUpdate() {
  if (!inputLocked) {
    float x = 0.0f;
    float y = 0.0f;
    TorvaEngine* engine = TorvaEngine::Instance();
    const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
    if (const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
      device->GetLeftStick(x, y);
      if (input->IsKeyboardMouseActive()) ApplyMovementKeys(*input, x, y);
    }
    Turn(x, y, GatorNode::GetClock().GetStep(), GetGameOptions().vReverseCam != 0);
  }
  // Done under a lock too, so the camera still follows a moved pivot or a new distance.
  SetRotation(Quaternion::FromDirection(viewDirection));
  SetPosition(pivot + viewDirection * distance);
  GameCam::LateUpdate();
}

void AimingCam::Destroy() {
  TorvaSceneNode* node = crosshair;
  crosshair = nullptr;
  // Only a crosshair still under the root is ours to end: a level unload may have taken it.
  SceneManager* scene = GetScene();
  TorvaSceneNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
  if (node != nullptr && root != nullptr) {
    const std::vector<TorvaSceneNode*>& children = root->GetChildren();
    if (std::find(children.begin(), children.end(), node) != children.end()) {
      // A copy, since destroying a child may change the node's own list.
      const std::vector<TorvaSceneNode*> below = node->GetChildren();
      for (TorvaSceneNode* child : below) child->Destroy();
      node->Detach();
      node->Destroy();
    }
  }
  GameCam::Destroy();
}
