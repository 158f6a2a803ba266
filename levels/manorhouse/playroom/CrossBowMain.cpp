/*
 * Seats the hero on a crossbow, lets him aim and shoots him off. CrossBowMain arranges the start:
 * it attaches TaddoCrossBow to the hero, sends it the crossbow's node and switches to the
 * crossbow's camera. TaddoCrossBow goes from kStateMount to kStateAim when the mount clip ends,
 * polls for fire in Update, and passes to its TaddoFlying base through Launch. Its aiming camera
 * is also registered with the camera manager, so the raw aimCamera pointer has to be read through
 * LiveAimCamera.
 */
#include "levels/manorhouse/playroom/CrossBowMain.h"

#include <cmath>

#include "core/Globals.h"
#include "core/RandomFloatInRange.h"
#include "core/TaddoGameOptions.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/LevelLookups.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "player/AimingCam.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"

TORVA_REGISTER_SCRIPT(CrossBowMain);
TORVA_REGISTER_SCRIPT(TaddoCrossBow);

namespace {

// The bone's translation in model space; false without the bone.
bool BoneTranslation(TorvaSceneNode* node, const char* name, Vector3& out) {
  auto* model = dynamic_cast<GatorNode*>(node);
  Matrix4 bone;
  if (model == nullptr || !model->GetBoneMatrixByName(bone, name)) return false;
  // The translation sits in the fourth row of the matrix, m[3][0] to m[3][2], not in the fourth
  // column.
  out = Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2]);
  return true;
}

}  // namespace

CrossBowMain::CrossBowMain(TorvaSceneNode* node) : CritterMain(node) {
  const std::string& name = node != nullptr ? node->GetName() : std::string();
  // The last character of the node's name picks the camera: a name ending in B leads to
  // camera_crossbowB.
  letter = name.empty() ? 0 : name.back();
  // Solid: the hero stands on its pad behind it, not in it.
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
}

CrossBowMain::~CrossBowMain() = default;

std::string CrossBowMain::CameraName() const { return std::string("camera_crossbow") + letter; }

bool CrossBowMain::IsActivatable() {
  if (activatorName.empty() || level_common::FindCritter(activatorName) == nullptr) return false;
  Taddo* hero = level_common::Hero();
  if (hero == nullptr) return false;
  const CarriedObject* carried = hero->carriedObject.Get();
  return carried == nullptr || carried->allowsSwitchUse;
}

void CrossBowMain::Activate() {
  if (HUDUI* hud = HUDUI::Get()) hud->ClearOnScreenText(false);
  Taddo* hero = level_common::Hero();
  Critter* pad = activatorName.empty() ? nullptr : level_common::FindCritter(activatorName);
  if (hero == nullptr || pad == nullptr) return;
  // The pad's local +Z axis, turned into world space, is the way the hero will face.
  const Vector3 facing = pad->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  hero->SetRotation(Quaternion::FromDirection(facing));
  hero->SetWorldPosition(pad->GetWorldPosition());
  hero->AttachScriptByName("TaddoCrossBow");
  // The script attached just above has to learn its crossbow before the mount clip ends; otherwise
  // StartAiming finds no bones and ends the state.
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, kMessageCrossbow, GetNode());
  SwitchToCamera(CameraName(), 0.0f, false, 0.0f);
}

void CrossBowMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageLink && sender != nullptr && sender->GetNode() != nullptr) {
    // The pad is kept by name, not by pointer, and looked up on each use, so a pad that has since
    // gone counts as missing.
    activatorName = sender->GetNode()->GetName();
  }
}

TaddoCrossBow::TaddoCrossBow(TorvaSceneNode* node) : TaddoFlying(node) {
  flightSound = "bmtr_vfly";
  splatSound = "bmtr_vhit";
  waitSound = "bmtr_vslide";
  landSound = "bmtr_vskid";
  // Starts the mount clip at once, while the crossbow link is still empty; the link is filled by
  // the message that follows the attachment.
  SetState(kStateMount);
}

// Covers a script destroyed without Kill. After Kill this does nothing more, as aimCamera is
// already null.
TaddoCrossBow::~TaddoCrossBow() { DropAimCamera(); }

void TaddoCrossBow::SetState(int32_t newState) {
  state = newState;
  if (newState == kStateMount) {
    if (Taddo* hero = GetTaddo()) {
      // Speed left over from his run must not carry on while he mounts.
      hero->currentSpeed = 0.0f;
      level_common::PlayClip(hero, "taddo_startcrossbowfire", false);
    }
  } else if (newState == kStateAim) {
    StartAiming();
  }
}

void TaddoCrossBow::OnAnimationFinished() {
  if (state == kStateMount) {
    // The crossbow's camera is given up before kStateAim, because StartAiming makes the aiming
    // camera current; in the other order the player's camera would take the view from it.
    RestorePlayerCamera(0.0f);
    SetState(kStateAim);
    return;
  }
  TaddoFlying::OnAnimationFinished();
}

AimingCam* TaddoCrossBow::LiveAimCamera() const {
  CameraManager* cameras = GetCameraManager();
  if (aimCamera == nullptr || cameras == nullptr) return nullptr;
  // The pointer is only compared with what the manager holds under the name and is not followed,
  // so a camera that was removed or replaced gives null.
  return cameras->FindCamera(kCameraName) == aimCamera ? aimCamera : nullptr;
}

void TaddoCrossBow::DropAimCamera() {
  // Asked before aimCamera is cleared, since LiveAimCamera depends on it. Another camera
  // registered under the same name is left in place.
  const bool ours = LiveAimCamera() != nullptr;
  aimCamera = nullptr;
  if (CameraManager* cameras = GetCameraManager(); cameras != nullptr && ours) cameras->RemoveCamera(kCameraName);
}

void TaddoCrossBow::StartAiming() {
  TorvaSceneNode* bow = crossbow.Get();
  Vector3 pivotBone;
  Vector3 extendedBone;
  const bool bones = bow != nullptr && BoneTranslation(bow, "cam_pivot", pivotBone) &&
                     BoneTranslation(bow, "cam_extended", extendedBone);
  const Vector3 arm = extendedBone - pivotBone;
  const float length = std::sqrt(arm.LengthSquared());
  CameraManager* cameras = GetCameraManager();
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  // Without its bones the crossbow has no barrel to aim along: the hero steps off.
  if (!bones || !(length > 0.0f) || cameras == nullptr || scene == nullptr) {
    Kill();
    return;
  }
  // A unit vector in the crossbow's model space: an arm of (0, 0, 4) has length 4 and gives (0, 0,
  // 1). The length itself becomes the camera's distance.
  const Vector3 direction = arm * (1.0f / length);
  const Globals& g = GetGlobals();
  auto* camera = new AimingCam();
  camera->yawFrame = Quaternion::FromDirection(direction);
  camera->viewDirection = camera->yawFrame.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  camera->baseRotation = bow->GetWorldRotation();
  camera->pivot = bow->GetWorldPosition() + pivotBone;
  camera->distance = length;
  // Equal limits leave no room to turn sideways, so only the pitch can change.
  camera->yawMin = camera->yawMax = 0.0f;
  camera->yaw = 0.0f;
  // The camera's pitch turns the aim down as it grows: the shot's climb of 0.2 to 0.6 is
  // its pitch of -0.6 to -0.2.
  camera->pitchMin = -g.trophyroomCrossbowMaxPitchUp;
  camera->pitchMax = -g.trophyroomCrossbowMaxPitchDown;
  // Each aim starts at a random tilt between the two limits.
  camera->pitch = RandomFloatInRange(camera->pitchMin, camera->pitchMax);
  camera->yawSpeed = camera->pitchSpeed = g.trophyroomCrossbowTurnSpeed;
  // Clears the name of any earlier camera before the new one takes it.
  cameras->RemoveCamera(kCameraName);
  if (!cameras->AddCamera(kCameraName, camera)) {
    // The camera was not registered and is not in the scene yet, so it has to be disposed of here.
    camera->Destroy();
    Kill();
    return;
  }
  scene->AddNode(camera, 0);
  cameras->SetCurrentCamera(kCameraName, 0.0f);
  aimCamera = camera;
  // One pass by hand, without waiting for the scene to get to the new camera.
  camera->LateUpdate();
  // Updates must run from here on, because Update is where the fire button is polled.
  EnableUpdate();
}

bool TaddoCrossBow::FirePressed() {
  const InputManager* input = GetEngineInput();
  if (input == nullptr) return false;
  if (ButtonWasPressed(input->GetActiveDevice(), TaddoMain::kPadAttack)) return true;
  const TaddoGameOptions& options = GetGameOptions();
  return input->KeyWasPressed(options.keyAttack) || input->KeyWasPressed(options.keyJump);
}

void TaddoCrossBow::Update() {
  if (state != kStateAim) {
    TaddoFlying::Update();
    return;
  }
  // While he aims, the base class's update does not run; it takes over again once the state has
  // changed.
  if (FirePressed()) Fire();
}

void TaddoCrossBow::Fire() {
  AimingCam* camera = LiveAimCamera();
  Taddo* hero = GetTaddo();
  if (camera == nullptr || hero == nullptr) return;
  // Copied, because the camera is dropped below and must not be read after that.
  const Vector3 aim = camera->viewDirection;
  hero->SetWorldPosition(camera->pivot + aim * 2.0f);
  hero->velocity = aim * GetGlobals().trophyroomCrossbowLaunchVelocity;
  // Height is left out so that he turns without tilting: an aim of (0, 0.6, 0.8) gives a facing
  // along (0, 0, 0.8). The velocity above keeps the climb.
  hero->SetRotation(Quaternion::FromDirection(Vector3(aim.x, 0.0f, aim.z)));
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  DropAimCamera();
  PlaySound("bmtr_fire", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
  // Comes last, so that position, velocity and rotation are set before the flight begins.
  Launch();
}

void TaddoCrossBow::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == CrossBowMain::kMessageCrossbow) {
    // An argument of another type clears the link instead of being cast blindly.
    crossbow = argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr;
    return;
  }
  if (number == kMessageLockAim) {
    AimingCam* camera = LiveAimCamera();
    if (camera != nullptr && argument.PointsTo<Vector3>()) {
      camera->viewDirection = *argument.As<const Vector3>();
      // Locks the player's input so that it does not turn the aim away from the direction just
      // set.
      camera->inputLocked = true;
    }
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void TaddoCrossBow::Kill() {
  DropAimCamera();
  TaddoFlying::Kill();
}
