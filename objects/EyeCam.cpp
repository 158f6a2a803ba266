/*
 * Gives a first-person view that turns the hero along with the camera. Activate takes his pose and
 * hides what he wears on his head, LateUpdate handles the overlay, the look and the eye position
 * in that order, and Deactivate puts the carried object's visibility back. The overlay pointer
 * doubles as the record of whether one is showing, so the show and remove calls can be repeated
 * every frame.
 */
#include "objects/EyeCam.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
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

// a x b: rotating by the result applies b first.
Quaternion Product(const Quaternion& a, const Quaternion& b) {
  Quaternion out = a;
  out.Multiply(b);
  return out;
}

// Exact unit rotations about the two look axes, so turning frame after frame
// does not let the camera's rotation drift from unit length.
Quaternion TurnAboutY(float angle) { return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)}; }
Quaternion TurnAboutX(float angle) { return {std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f)}; }

const Vector3 kForward(0.0f, 0.0f, 1.0f);

}  // namespace

EyeCam::EyeCam() = default;

EyeCam::~EyeCam() = default;

void EyeCam::Render(const Matrix4& /*world*/) {
  if (!isCurrent) RemoveOverlay();
}

void EyeCam::Activate() {
  SetFieldOfView(GetGlobals().camFov);
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    // A starting place at full height; LateUpdate moves it to the eyes.
    SetPosition(*hero->GetPosition() + Vector3(0.0f, hero->GetHeight(), 0.0f));
    SetRotation(*hero->GetRotation());
  }
  HeroInterface& heroService = CoreServices::GetHero();
  if (TorvaSceneNode* carried = heroService.GetCarriedObject()) {
    // Noted before the hiding below, or Deactivate would find the object hidden and leave it so.
    carriedWasVisible = !carried->TestFlags(kFlagHidden);
    // Worn on his head it would fill the view.
    if (heroService.IsCarriedObjectWornOnHead()) carried->SetFlags(kFlagHidden, true, false);
  }
}

void EyeCam::Deactivate() {
  if (TorvaSceneNode* carried = CoreServices::GetHero().GetCarriedObject()) {
    carried->SetFlags(kFlagHidden, !carriedWasVisible, false);
  }
  RemoveOverlay();
}

void EyeCam::LateUpdate() {
  GameCam::LateUpdate();
  InputManager* input = GetEngineInput();
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  if (!isCurrent || device == nullptr) return;

  HeroInterface& heroService = CoreServices::GetHero();
  // Either the global switch or the hero's own power bit is enough.
  if (GetGlobals().taddoAllPowers != 0 || (heroService.GetFields().powers & kMoveAllSeeingEye) != 0) {
    if (device->IsDown(PadButtonNumber::LeftTrigger) || input->KeyIsHeld(GetGameOptions().keyHover)) {
      ShowOverlay();
    } else {
      RemoveOverlay();
    }
  }

  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr) return;
  const float turnStep = GatorNode::GetClock().GetStep() * kTurnRate;
  const CameraManager* cameras = GetCameraManager();
  // The manager must also name this very camera as its current one; the flag alone does not let
  // the player steer.
  const bool current = cameras != nullptr && cameras->FindCamera(cameras->GetCurrentName()) == this;
  // While the hit timer runs the input is ignored, and the camera takes the hero's rotation,
  // losing its own pitch.
  if (current && hero->hitTimer <= 0.0f) {
    float sx = 0.0f;
    float sy = 0.0f;
    if (input->IsKeyboardMouseActive()) {
      sx = input->mouseDelta[0] * kMouseScale;
      // A mouse delta of 40 equals a full stick, 40 x 0.025 = 1, but is not capped there.
      sy = input->mouseDelta[1] * -kMouseScale;
    } else {
      device->GetLeftStick(sx, sy);
    }
    if (GetGameOptions().vReverseCam != 0) sy = -sy;
    const Quaternion yaw = TurnAboutY(sx * turnStep);
    const Quaternion pitch = TurnAboutX(-(sy * turnStep));
    // The hero gets the yaw alone, the same one the camera gets below, so both keep one heading
    // while he stays upright.
    hero->SetRotation(Product(yaw, *hero->GetRotation()));
    // Pitch goes on the right and is applied first, about the camera's own X axis; yaw goes on the
    // left, about the fixed Y axis. The other way round the view would pick up roll.
    const Quaternion tilted = Product(*GetRotation(), pitch);
    // Past the limit the pitch is refused; the yaw still turns.
    if (std::fabs(tilted.Rotate(kForward).y) < kPitchLimit) {
      SetRotation(Product(yaw, tilted));
    } else {
      SetRotation(Product(yaw, *GetRotation()));
    }
  } else {
    SetRotation(*hero->GetRotation());
  }

  const Vector3 forward = hero->GetRotation()->Rotate(kForward);
  // Uses the hero's forward axis, not the camera's, so looking up or down does not shift the eye.
  // A hero 2 units tall has it 1.7 up and 0.15 ahead.
  SetPosition(hero->GetWorldPosition() + Vector3(0.0f, 0.85f * hero->GetHeight(), 0.0f) + forward * 0.15f);
}

void EyeCam::ShowOverlay() {
  if (overlay_ != nullptr) return;
  SceneManager* scene = GetScene();
  // Checked before the overlay is created, so none is made without a root to hang it under.
  if (scene == nullptr || scene->GetRoot() == nullptr) return;
  overlay_ = CoreServices::GetGameUi().CreateEyeOverlay();
  if (overlay_ == nullptr) return;
  scene->AddNode(overlay_, 0);
  if (const std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    // Reached once per showing, not once per frame, because of the early return at the top.
    achievements->OnGameEvent(kEyeUsedEvent, 1);
  }
}

void EyeCam::RemoveOverlay() {
  if (overlay_ == nullptr) return;
  TorvaSceneNode* overlay = overlay_;
  // Cleared ahead of the early returns below, so none of them leaves an old pointer that would
  // keep ShowOverlay from making a new overlay.
  overlay_ = nullptr;
  // Only an overlay still under the root is ours to end: one the scene already
  // took down (a level unload) may be gone, so it is compared, never touched.
  SceneManager* scene = GetScene();
  TorvaSceneNode* root = scene != nullptr ? scene->GetRoot() : nullptr;
  if (root == nullptr) return;
  const std::vector<TorvaSceneNode*>& children = root->GetChildren();
  if (std::find(children.begin(), children.end(), overlay) == children.end()) return;
  overlay->Detach();
  overlay->Destroy();
}
