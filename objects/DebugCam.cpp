/*
 * Flies a camera by rebuilding its pose each frame: the angles are taken from the current forward
 * axis, the right stick is added, and the position then moves along the new axes. Placement at the
 * hero's camera is shared by the first activation and the X button.
 */
#include "objects/DebugCam.h"

#include <cmath>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/math/Matrix4.h"
#include "objects/CameraManager.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

bool g_placementPending = true;

constexpr uint16_t kButtonX = 0x4000;

}  // namespace

DebugCam::DebugCam() = default;

DebugCam::~DebugCam() = default;

bool DebugCam::IsPlacementPending() { return g_placementPending; }
void DebugCam::SetPlacementPending(bool pending) { g_placementPending = pending; }

bool DebugCam::JumpToHeroCamera() {
  const CameraManager* manager = GetCameraManager();
  const GameCam* heroCamera = manager != nullptr ? manager->FindCamera("TADDOCAM") : nullptr;
  if (heroCamera == nullptr) return false;
  // Only the position is taken; the camera keeps its own rotation.
  SetPosition(*heroCamera->GetPosition());
  return true;
}

void DebugCam::Activate() {
  // The flag is cleared only after a successful jump, so an activation that finds no hero camera
  // leaves the placement to the next one.
  if (g_placementPending && JumpToHeroCamera()) {
    g_placementPending = false;
    CoreServices::GetHero().SetControlEnabled(false);
  }
  SetFieldOfView(GetGlobals().camFov);
}

void DebugCam::LateUpdate() {
  GameCam::LateUpdate();
  if (!isCurrent) return;
  const TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  const InputDevice* pad = input != nullptr ? input->GetDevice(0) : nullptr;
  if (pad == nullptr) return;

  const float frameStep = GatorNode::GetClock().GetStep();
  const float moveStep = frameStep * kMoveSpeed;
  const float turnStep = frameStep * kTurnSpeed;

  // Down now and up last frame: holding X jumps once.
  if ((pad->current.buttons & kButtonX) != 0 && (pad->previous.buttons & kButtonX) == 0) JumpToHeroCamera();

  float lx = 0.0f;
  float ly = 0.0f;
  float rx = 0.0f;
  float ry = 0.0f;
  pad->GetLeftStick(lx, ly);
  pad->GetRightStick(rx, ry);

  Matrix4 local;
  GetLocalMatrix(local);
  const Vector3 f(local.m[2][0], local.m[2][1], local.m[2][2]);
  const float yaw = std::atan2(f.x, f.z) + rx * turnStep;
  // Raising the forward axis means a negative pitch, so a positive ry looks further up. Roll is
  // rebuilt as 0.
  const float pitch = -std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) - ry * turnStep;
  Matrix4 pose = Matrix4::FromYawPitch(pitch, yaw, 0.0f);
  Vector3 eye;
  GetEyePosition(eye);
  pose.m[3][0] = eye.x;
  pose.m[3][1] = eye.y;
  pose.m[3][2] = eye.z;
  SetPose(pose);

  const Vector3 forward = GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  // Forward turned a quarter about Y and kept level. It is not normalized: with forward.y at 0.6
  // its length is 0.8, so sideways movement slows as the view tilts.
  const Vector3 right(forward.z, 0.0f, -forward.x);
  SetPosition(*GetPosition() + (forward * ly + right * lx) * moveStep);

  // GetEyePosition fed the position above, so a shake left running would be written into it frame
  // after frame.
  shakeMagnitude = 0.0f;
}
