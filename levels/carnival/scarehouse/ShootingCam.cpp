/*
 * Turns player input into a crosshair position and that position into a world direction, which the
 * ride reads as aimDirection when it fires. Activate builds the two widgets and Deactivate or
 * Destroy removes them; in between, LateUpdate moves the crosshair and then recomputes the aim.
 * The position is kept in the camera and copied to the widget, so the aim does not depend on the
 * widget being there.
 */
#include "levels/carnival/scarehouse/ShootingCam.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "levels/carnival/scarehouse/OverheatUI.h"
#include "levels/carnival/scarehouse/ShootingUI.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "ui/UINode.h"

namespace {

SceneManager* ShootingScene() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetSceneManager() : nullptr;
}

TorvaSceneNode* ShootingRoot() {
  SceneManager* scene = ShootingScene();
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

Taddo* ShootingHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

}  // namespace

ShootingCam::ShootingCam() = default;

ShootingCam::~ShootingCam() = default;

// Null once the node is no longer a live child of the root, so callers go through this getter
// instead of using the member.
ShootingUI* ShootingCam::GetCrosshairWidget() const {
  const TorvaSceneNode* root = ShootingRoot();
  return root != nullptr && root->HasLiveChild(crosshair_) ? crosshair_ : nullptr;
}

OverheatUI* ShootingCam::GetHeatWidget() const {
  const TorvaSceneNode* root = ShootingRoot();
  return root != nullptr && root->HasLiveChild(heat_) ? heat_ : nullptr;
}

void ShootingCam::DestroyWidgets() {
  // Only widgets still under the root are ours to end: a level unload may have taken them.
  if (ShootingUI* widget = GetCrosshairWidget()) widget->Destroy();
  if (OverheatUI* widget = GetHeatWidget()) widget->Destroy();
  crosshair_ = nullptr;
  heat_ = nullptr;
}

void ShootingCam::Destroy() {
  DestroyWidgets();
  GameCam::Destroy();
}

void ShootingCam::Activate() {
  GameCam::Activate();
  // Old widgets go first, so activating twice does not leave two sets on the screen.
  DestroyWidgets();
  SceneManager* scene = ShootingScene();
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    crosshair_ = new ShootingUI();
    scene->AddNode(crosshair_, 0);
    heat_ = new OverheatUI();
    scene->AddNode(heat_, 0);
  }
  // Comes after the widgets are made, because it also writes the centre into the new crosshair.
  CenterCrosshair();
  if (Taddo* hero = ShootingHero()) hero->controlEnabled = false;
}

void ShootingCam::Deactivate() {
  DestroyWidgets();
  if (Taddo* hero = ShootingHero()) hero->EnableControl();
  GameCam::Deactivate();
}

void ShootingCam::CenterCrosshair() {
  const UiLayout layout = GetUiLayout();
  crosshairX = layout.width * 0.5f;
  crosshairY = layout.height * 0.5f;
  if (ShootingUI* widget = GetCrosshairWidget()) {
    widget->x = crosshairX;
    widget->y = crosshairY;
  }
}

void ShootingCam::SetHeatLevel(float fraction) {
  if (OverheatUI* widget = GetHeatWidget()) widget->heat = fraction;
}

void ShootingCam::SetOverheated(bool overheated) {
  if (OverheatUI* widget = GetHeatWidget()) widget->overheated = overheated;
}

void ShootingCam::MoveCrosshair(float stickX, float stickY, float dt, bool reverseVertical, const UiLayout& layout) {
  // Screen y grows downward: a stick pushed up moves the crosshair up unless reversed.
  if (!reverseVertical) stickY = -stickY;
  // Returns only when both axes are still; the negated comparison makes a NaN count as still too.
  if (!(std::fabs(stickX) >= 1e-9f) && !(std::fabs(stickY) >= 1e-9f)) return;
  const float step = dt * GetGlobals().scarehouseCmoveMaxv;
  // With a speed of 600 and a dt of 0.02 the step is 12, so a full push right moves the crosshair
  // from 960 to 972, or to the safe area's edge if that is nearer.
  crosshairX = std::clamp(crosshairX + step * stickX, layout.safeLeft, layout.safeLeft + layout.safeWidth);
  crosshairY = std::clamp(crosshairY + step * stickY, layout.safeTop, layout.safeTop + layout.safeHeight);
  if (ShootingUI* widget = GetCrosshairWidget()) {
    widget->x = crosshairX;
    widget->y = crosshairY;
  }
}

Vector3 ShootingCam::AimThrough(const Matrix4& projection, const Quaternion& rotation, float x, float y,
                                const UiLayout& layout) {
  Matrix4 inverse;
  projection.InvertGeneral(inverse);
  // Maps the layout to clip space, -1 to 1 with y upward. In 1920 x 1080 the point (1440, 270)
  // gives (0.5, 0.5) and the centre gives (0, 0). The depth merely picks a point on the ray, since
  // only the direction is kept.
  const Vector4 clip(2.0f * x / layout.width - 1.0f, 1.0f - 2.0f * y / layout.height, 0.1f, 1.0f);
  const Vector4 eye = inverse.TransformVector4(clip);
  Vector3 direction(eye.x, eye.y, eye.z);
  if (eye.w != 0.0f) direction = direction * (1.0f / eye.w);
  direction = rotation.Rotate(direction);
  direction.NormalizeFast();
  return direction;
}

void ShootingCam::LateUpdate() {
  const UiLayout layout = GetUiLayout();
  if (GetCrosshairWidget() != nullptr) {
    float x = 0.0f;
    float y = 0.0f;
    TorvaEngine* engine = TorvaEngine::Instance();
    const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
    if (const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr) {
      device->GetLeftStick(x, y);
      if (device->IsKeyboardMouse()) ApplyMovementKeys(*input, x, y);
    }
    MoveCrosshair(x, y, GatorNode::GetClock().GetStep(), GetGameOptions().vReverseCam != 0, layout);
  }
  const Vector3 aim = AimThrough(GetProjectionMatrix(), GetWorldRotation(), crosshairX, crosshairY, layout);
  // A result that is not finite is dropped and the last good aim stays.
  if (aim.IsFinite()) aimDirection = aim;
  GameCam::LateUpdate();
}
