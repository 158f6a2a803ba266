/*
 * Adds a fading random offset to the engine camera's eye position. StartShake sets the strength
 * and time, LateUpdate runs the time down, and GetEyePosition turns what is left into an offset
 * without moving the camera itself.
 */
#include "objects/GameCam.h"

#include <algorithm>

#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "render/models/GatorNode.h"
#include "scene/InputManager.h"
#include "scene/TorvaEngine.h"

namespace {

bool IsInputSuspended() {
  const TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  return input != nullptr && input->IsPaused();
}

// One draw of the engine's generator in [0, 1).
float NextUnitRandom() { return static_cast<float>(NextRandom() * (1.0 / 4294967296.0)); }

}  // namespace

GameCam::GameCam() { SetFieldOfView(GetGlobals().camFov); }

GameCam::~GameCam() = default;

void GameCam::LateUpdate() {
  TorvaCamera::LateUpdate();
  if (shakeRemaining > 0.0f && shakeMagnitude > 0.0f) {
    shakeRemaining = std::max(shakeRemaining - GatorNode::GetClock().GetStep(), 0.0f);
  }
}

void GameCam::GetEyePosition(Vector3& out) {
  out = GetWorldPosition();
  if (!(shakeRemaining > 0.0f) || IsInputSuspended()) return;
  // A positive shake fades in a straight line: magnitude 2 with 1 of 4 seconds left gives 0.5, so
  // each axis shifts by less than 0.05. A negative one keeps its full strength.
  const float amplitude =
      shakeMagnitude > 0.0f ? shakeMagnitude * shakeRemaining / shakeDuration : shakeMagnitude;
  const float scale = 0.1f * amplitude;
  // The draws are never negative, so the offset goes to one side of the true position, and to the
  // other for a negative magnitude.
  out.z += NextUnitRandom() * scale;
  out.y += NextUnitRandom() * scale;
  out.x += NextUnitRandom() * scale;
}

void GameCam::Activate() {}

void GameCam::Deactivate() {}

void GameCam::StartShake(float magnitude, float duration) {
  shakeMagnitude = magnitude;
  // Magnitude -3 with duration -1 lasts 1.5.
  if (duration < 0.0f) duration = (magnitude < 0.0f ? -magnitude : magnitude) * 0.5f;
  shakeDuration = duration;
  shakeRemaining = duration;
}

void GameCam::CopyFrom(const GameCam& other) {
  SetName(other.GetName());
  SetPosition(*other.GetPosition());
  SetRotation(*other.GetRotation());
  *GetScale() = *other.GetScale();
  bounds_ = other.bounds_;

  fieldOfView = other.fieldOfView;
  aspectRatio = other.aspectRatio;
  nearPlane = other.nearPlane;
  farPlane = other.farPlane;
  viewport = other.viewport;
  upVector = other.upVector;
  std::copy(std::begin(other.orthoWindow), std::end(other.orthoWindow), std::begin(orthoWindow));
  orthoProjection = other.orthoProjection;
  // The lens fields above have changed, so a projection worked out earlier no longer fits them.
  projectionValid = false;
  animation = other.animation;
  animationSpeed = other.animationSpeed;

  shakeMagnitude = other.shakeMagnitude;
  shakeDuration = other.shakeDuration;
  shakeRemaining = other.shakeRemaining;
  isCurrent = other.isCurrent;
  playsPath = other.playsPath;
}
