/*
 * Lets the hero look through an urn and swing its beam until it points at the bell. Activate hides
 * the hero, takes away control and puts a camera at the urn's centre bone; Update then turns the
 * node from stick or keys and calls CheckAim, until LeaveAiming ends it. CheckAim also runs when
 * the zone has loaded, and reports to the bell only when the aimed flag changes. An idle urn must
 * first get kUrnUsable.
 */
#include "levels/cryptcity/mausoleum/MirrorUrnMain.h"

#include <cmath>

#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/mausoleum/LightBeam.h"
#include "levels/cryptcity/mausoleum/MausoleumNames.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(MirrorUrnMain);

namespace {

using namespace mausoleum;

constexpr int32_t kZoneLoaded = 6;
constexpr int32_t kInstructionTag = 0;

}  // namespace

// The centre bone's place is read once and kept, because the beam hung here and the camera made in
// Activate both use it.
MirrorUrnMain::MirrorUrnMain(TorvaSceneNode* node) : CritterMain(node) {
  state = kIdle;
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr) model->GetBoneTransformByName(kCentreBone, centreRotation, centrePosition);
  if (node != nullptr) {
    auto* light = new LightBeam();
    light->SetPosition(centrePosition);
    light->SetRotation(centreRotation);
    node->AddChild(light);
    beam = light;
  }
}

MirrorUrnMain::~MirrorUrnMain() = default;

void MirrorUrnMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kZoneLoaded:
      // The bell link must be filled before CheckAim, which returns at once without it. Since
      // aimed starts false, an urn already pointing at the bell reports itself here.
      bell = level_common::FindCritter(kBellName);
      CritterMain::HandleMessage(sender, number, argument);
      CheckAim();
      break;
    case kUrnUsable:
      if (state == kIdle) SetState(kUsable);
      break;
    case kUrnMarkMoved:
      wasMoved = true;
      break;
    case kUrnAskMoved:
      if (argument.PointsTo<bool>()) argument.WriteBool(wasMoved);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

bool MirrorUrnMain::IsActivatable() { return state == kUsable && !BellSolved(this); }

void MirrorUrnMain::Activate() {
  GameUiInterface& ui = CoreServices::GetGameUi();
  ui.ClearOnScreenText(true);
  // wasMoved is set on the urns by name, so the instruction text appears for whichever urn is used
  // first and not again for the others.
  if (!wasMoved) {
    wasMoved = true;
    for (const char* urn : kUrnNames) level_common::SendTo(urn, this, kUrnMarkMoved);
    ui.AddOnScreenText("mirrorinstr", kInstructionTag);
  }
  if (state == kAiming) return;
  Taddo* hero = level_common::Hero();
  if (hero != nullptr) {
    hero->controlEnabled = false;
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  }
  TorvaSceneNode* node = GetNode();
  CameraManager* cameras = GetCameraManager();
  if (node != nullptr && cameras != nullptr) {
    auto* camera = new GameCam();
    camera->SetPosition(centrePosition);
    camera->SetRotation(centreRotation);
    node->AddChild(camera);
    // A camera left under this name is removed first. If the new one still cannot be added it is
    // destroyed, as it already hangs under the node.
    cameras->RemoveCamera(kAimCamera);
    if (cameras->AddCamera(kAimCamera, camera)) {
      cameras->SetCurrentCamera(kAimCamera, 0.0f);
    } else {
      camera->Destroy();
    }
  }
  EnableUpdate();
  SetState(kAiming);
}

// At full stick the turn is one radian per second: x = 1 over 0.02 seconds gives a yaw of 0.02.
// The pitch is tested alone, before the yaw goes in, so a refused pitch leaves the yaw working. An
// axis raised 26 degrees has a vertical part of 0.438 and passes; at 27 degrees it is 0.454 and
// the pitch is dropped.
Quaternion MirrorUrnMain::Turn(const Quaternion& current, float x, float y, float seconds) {
  const Quaternion yaw = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), x * seconds);
  const Quaternion pitch = Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), -y * seconds);
  Quaternion kept = current;
  Quaternion candidate = current;
  candidate.Multiply(pitch);
  if (std::fabs(candidate.Rotate(Vector3(0.0f, 0.0f, 1.0f)).y) < kPitchLimit) kept = candidate;
  Quaternion turned = yaw;
  turned.Multiply(kept);
  return turned;
}

void MirrorUrnMain::Update() {
  if (state != kAiming) return;
  if (BellSolved(this)) {
    LeaveAiming();
    return;
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  const TaddoGameOptions& options = GetGameOptions();
  const int attackKey = options.keyAttack;
  const bool released =
      (device != nullptr && device->WasReleased(kAttackButton)) ||
      (input != nullptr && attackKey >= 0 && attackKey < static_cast<int>(input->keyReleased.size()) &&
       input->keyReleased[static_cast<size_t>(attackKey)]);
  if (released) {
    // The first release seen while aiming only sets the latch and the turn goes on; the second one
    // leaves.
    if (attackLatch) {
      LeaveAiming();
      return;
    }
    attackLatch = true;
  }
  float x = 0.0f;
  float y = 0.0f;
  if (device != nullptr) device->GetLeftStick(x, y);
  // Held keys override the stick; left wins over right and forward over backward when both are
  // down.
  if (device != nullptr && device->IsKeyboardMouse() && input != nullptr) {
    if (input->KeyIsHeld(options.keyLeft)) {
      x = -1.0f;
    } else if (input->KeyIsHeld(options.keyRight)) {
      x = 1.0f;
    }
    if (input->KeyIsHeld(options.keyForward)) {
      y = 1.0f;
    } else if (input->KeyIsHeld(options.keyBackward)) {
      y = -1.0f;
    }
  }
  if (options.vReverseCam != 0) y = -y;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const Quaternion turned = Turn(*node->GetRotation(), x, y, GatorNode::GetClock().GetStep());
  node->SetRotation(turned);
  if (Critter* critter = GetCritter()) critter->homeRotation = turned;
  CheckAim();
}

// The hero is shown again in any case, but gets control back only while the bell is unsolved.
// Clearing the latch makes the next aiming need two releases again.
void MirrorUrnMain::LeaveAiming() {
  if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera(kAimCamera);
  SetState(kUsable);
  if (Taddo* hero = level_common::Hero()) {
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    if (!BellSolved(this)) hero->EnableControl();
  }
  DisableUpdate();
  attackLatch = false;
}

void MirrorUrnMain::CheckAim() {
  TorvaSceneNode* node = GetNode();
  TorvaSceneNode* target = bell.Get();
  if (node == nullptr || target == nullptr) return;
  Vector3 toBell = target->GetWorldPosition() - node->GetWorldPosition();
  const float length = std::sqrt(toBell.LengthSquared());
  if (length <= 0.0f) return;
  toBell = toBell * (1.0f / length);
  const Vector3 axis = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  // 0.99 is the cosine of about 8.1 degrees: 5 degrees off gives 0.996 and counts as aimed, 10
  // degrees gives 0.985 and does not.
  const bool now = axis.Dot(toBell) > kAimedDot;
  if (now == aimed) return;
  aimed = now;
  level_common::SendTo(kBellName, this, now ? kBellUrnAimed : kBellUrnLeft);
}

void MirrorUrnMain::LoadVariables(const TextData& section) {
  SetState(section.GetInt("state", kIdle));
  wasMoved = section.GetBool("wasmoved", false);
}

std::string MirrorUrnMain::SaveVariables() { return OneTabLine("state", state) + OneTabLine("wasmoved", wasMoved ? 1 : 0); }
