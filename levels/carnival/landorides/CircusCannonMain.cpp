/*
 * Runs the cannon from use to shot. Activate and the end of a clip both lead to StartAiming, which
 * hides the hero, takes his control and puts up a fixed camera. Update then waits for the fire
 * input or the hero's death, and either way the camera comes down and the updates stop. The state
 * keeps a running aim from being set up twice, and fireArmed holds back the input for the first
 * update after a use.
 */
#include "levels/carnival/landorides/CircusCannonMain.h"

#include "core/Globals.h"
#include "core/HudInterface.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/carnival/landorides/CircusCannon.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/AimingCam.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(CircusCannonMain);

CircusCannonMain::CircusCannonMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kIdle;
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
}

CircusCannonMain::~CircusCannonMain() = default;

Taddo* CircusCannonMain::FindHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

Vector3 CircusCannonMain::Facing() const {
  return GetNode() != nullptr ? GetNode()->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)) : Vector3(0.0f, 0.0f, 1.0f);
}

AimingCam* CircusCannonMain::LiveAimCamera() const {
  CameraManager* cameras = GetCameraManager();
  if (aimCamera == nullptr || cameras == nullptr) return nullptr;
  // The kept pointer is compared, not followed: once the manager has deleted the camera or holds
  // another under the name, this gives null.
  return cameras->FindCamera(kCameraName) == aimCamera ? aimCamera : nullptr;
}

void CircusCannonMain::DropAimCamera() {
  // Asked before the pointer is cleared, since LiveAimCamera reads it. Another camera registered
  // under the same name is left alone.
  const bool ours = LiveAimCamera() != nullptr;
  aimCamera = nullptr;
  if (CameraManager* cameras = GetCameraManager(); cameras != nullptr && ours) cameras->RemoveCamera(kCameraName);
}

void CircusCannonMain::Activate() {
  // Input that is still down from the use itself must not fire: the first update only arms, the
  // second can shoot.
  fireArmed = false;
  StartAiming();
}

void CircusCannonMain::OnAnimationFinished() {
  // StartAiming returns at once while the state is kAiming, so the state goes back to idle first.
  SetState(kIdle);
  StartAiming();
}

void CircusCannonMain::StartAiming() {
  if (state == kAiming) return;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  auto* cannon = dynamic_cast<CircusCannon*>(node);
  // Must come before the offset is read below. A node that is no CircusCannon aims from its own
  // position.
  if (cannon != nullptr && !cannon->barrelReady) cannon->PrepareBarrel();
  const Vector3 barrelOffset = cannon != nullptr ? cannon->barrelOffset : Vector3();

  if (Taddo* hero = FindHero()) {
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    hero->controlEnabled = false;
  }
  if (TaddoCam* heroCamera = FindHeroCamera()) heroCamera->playerControl = false;

  CameraManager* cameras = GetCameraManager();
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  if (cameras != nullptr && scene != nullptr) {
    auto* camera = new AimingCam();
    const Vector3 pivot = node->GetWorldPosition() + barrelOffset;
    const Vector3 facing = Facing();
    camera->pivot = pivot;
    // Only the level part of the facing counts, so the camera stays at the pivot's height: a
    // facing of (0, 0, 1) puts it one unit along z.
    camera->SetWorldPosition(pivot + Vector3(facing.x, 0.0f, facing.z));
    camera->baseRotation = node->GetWorldRotation();
    // The view is fixed: the player cannot steer it.
    camera->viewDirection = AimDirection();
    camera->inputLocked = true;
    const float turnSpeed = GetGlobals().cannonTurnSpeed;
    camera->yawSpeed = turnSpeed;
    camera->pitchSpeed = turnSpeed;
    camera->yawMin = camera->yawMax = 0.0f;
    camera->pitchMin = camera->pitchMax = 0.0f;
    camera->yaw = 0.0f;
    camera->pitch = 0.0f;
    // A camera left under the name would keep ours out of the registry.
    cameras->RemoveCamera(kCameraName);
    if (cameras->AddCamera(kCameraName, camera)) {
      scene->AddNode(camera, 0);
      cameras->SetCurrentCamera(kCameraName, 0.0f);
      aimCamera = camera;
    } else {
      // A refused camera never reached the scene or aimCamera, so it is disposed of here.
      camera->Destroy();
    }
  }
  SetState(kAiming);
  if (AimingCam* camera = LiveAimCamera()) camera->LateUpdate();
  CoreServices::GetHud().SetFadeTime(kHudFadeSeconds);
  EnableUpdate();
}

bool CircusCannonMain::FireInputGiven() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  if (input == nullptr) return false;
  if (ButtonWasPressed(input->GetActiveDevice(), kFireButton)) return true;
  const int32_t key = GetGameOptions().keyAttack;
  // The key code indexes the array, so its range is checked first; a code outside it counts as not
  // held.
  return key >= 0 && key < InputManager::kKeyCount && input->keyHeld[static_cast<size_t>(key)];
}

void CircusCannonMain::Update() {
  Taddo* hero = FindHero();
  // Death is looked at before the fire input, so a dead hero is set down and not shot. For an
  // unturned cannon at the origin he lands at (0, 0, 3).
  if (hero != nullptr && hero->health <= 0) {
    DropAimCamera();
    DisableUpdate();
    SetState(kIdle);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    if (GetNode() != nullptr) hero->SetWorldPosition(GetNode()->GetWorldPosition() + Facing() * kDeathDistance);
    // No flight will end to give the player his camera back: the aiming took it.
    if (TaddoCam* heroCamera = FindHeroCamera()) heroCamera->playerControl = true;
    return;
  }
  if (fireArmed && FireInputGiven()) {
    // The fire timer also ends in Fire; a pending one would shoot a second time.
    CancelTimedMessage(kTimerFire);
    Fire();
  }
  fireArmed = true;
}

void CircusCannonMain::Fire() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const AimingCam* camera = LiveAimCamera();
  // Read before DropAimCamera below. Without a live camera the fixed aim serves, the same one
  // StartAiming gave the camera.
  const Vector3 aim = camera != nullptr ? camera->viewDirection : AimDirection();
  const auto* cannon = dynamic_cast<const CircusCannon*>(node);
  const Vector3 barrel = node->GetWorldPosition() + (cannon != nullptr ? cannon->barrelOffset : Vector3());
  if (Taddo* hero = FindHero()) {
    // With the fixed aim (0.92, 0.36, 0.16), nearly of unit length, he starts (1.84, 0.72, 0.32)
    // from the barrel and flies at (8.28, 3.24, 1.44).
    hero->SetWorldPosition(barrel + aim * kShotLead);
    hero->velocity = aim * kShotSpeed;
    // The rise is left out of the turn, so he stays upright while he flies upwards.
    hero->SetRotation(Quaternion::FromDirection(Vector3(aim.x, 0.0f, aim.z)));
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    hero->AttachScriptByName("taddocircuscannon");
  }
  PlaySound("kik_cannon", SoundFlags::kNotify, node, true, 0.0f, 0.0f);
  SetState(kIdle);
  DisableUpdate();
  DropAimCamera();
  // The next aiming takes its facing and the camera's base rotation from the node, so the cannon
  // returns to its home turn.
  if (Critter* critter = GetCritter()) critter->SetRotation(critter->homeRotation);
}

void CircusCannonMain::Eject() {
  Taddo* hero = FindHero();
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node == nullptr) return;
  // The stacked scripts go before the new motion is set, so that it is applied to the hero in his
  // base state.
  hero->PopScriptsToBase();
  const float speed = kEjectRadii * hero->GetRadius();
  hero->currentSpeed = speed;
  hero->SetHitTimer(kHitSeconds);
  const Critter* critter = GetCritter();
  const float height = critter != nullptr ? critter->GetHeight() : 0.0f;
  // A cannon 2 units high lets him out 1.6 above its position; without a critter the height is 0
  // and he leaves at the position itself.
  hero->SetWorldPosition(node->GetWorldPosition() + Vector3(0.0f, kEjectHeight * height, 0.0f));
  Vector3 velocity = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, speed));
  // Replaces whatever rise the cannon's tilt gave, so the upward speed depends on gravity alone: a
  // gravity of 20 gives 5. A radius of 0.5 gives a speed of 5 before this.
  velocity.y = kEjectRise * hero->GetGravity();
  hero->velocity = velocity;
}

void CircusCannonMain::OnTimer(int32_t id) {
  if (id == kTimerFire) {
    Fire();
  } else if (id == kTimerEject) {
    Eject();
  }
}

void CircusCannonMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  // A missing entry reads as 0 and counts as idle. A save made while aiming stops here: neither
  // the pose nor the aiming view is set up from it.
  if (section.GetInt("state", 0) != kIdle) return;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->SetAnimation(FindHeroClip("cannon_aim"), false, true);
    // The barrel holds the clip's pose.
    model->SetAnimationSpeed(0.0f);
  }
  SetState(kIdle);
}

std::string CircusCannonMain::SaveVariables() { return CritterMain::SaveVariables() + FormatString("\tstate = %d;\n", state); }
