/*
 * Turns contacts with the cannon into loading, aiming and firing, and lays the barrel along the
 * aim. OnCollidedBy acts on the part touched; a load plays a clip whose end leads through
 * OnAnimationFinished to StartAiming, which builds the aim camera, arms a timer and switches on
 * Update. A button press or that timer then ends the aim in Fire. The node and its script share
 * the work: the script holds the state and the camera link, and Cannon::Update reads both to write
 * the barrel bone. ComputeAimFrame has to run before the camera is built, because the camera takes
 * its pivot and axis from it.
 */
#include "levels/cryptcity/sarcophagushustle/CannonMain.h"

#include <cmath>

#include "core/GameUiInterface.h"
#include "core/HudInterface.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "core/TaddoGameOptions.h"
#include "foundation/CoreSystem.h"
#include "foundation/TextData.h"
#include "levels/common/CreateSoundNodeForSound.h"
#include "levels/common/LevelLookups.h"
#include "levels/common/PlaySoundOnNode.h"
#include "levels/common/StateLines.h"
#include "levels/cryptcity/sarcophagushustle/SpringMain.h"
#include "objects/CarriedObject.h"
#include "objects/CameraManager.h"
#include "player/AimingCam.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_NODE_TYPE(Cannon);
TORVA_REGISTER_SCRIPT(CannonMain);
TORVA_REGISTER_SCRIPT(CannonCartMain);
TORVA_REGISTER_SCRIPT(TaddoCannon);

namespace {

// Bits in the low byte of a collision triangle's flags, tested by ClassifyContact.
constexpr uint32_t kMouthFlag = 1;
constexpr uint32_t kBodyFlag = 2;

// The division by 2^32 is done in double; narrowing to float afterwards can round a value just
// below 1 up to exactly 1.
float Unit() { return static_cast<float>(static_cast<double>(NextRandom()) / 4294967296.0); }

// A zero vector comes back unchanged instead of being divided by zero.
Vector3 Normalised(const Vector3& v) {
  const float length = std::sqrt(v.LengthSquared());
  return length > 0.0f ? v * (1.0f / length) : v;
}

// The shortest turn taking the unit vector a onto the unit vector b.
Quaternion TurnBetween(const Vector3& a, const Vector3& b) {
  // For unit vectors the cross product's length is the sine of the angle and the dot product its
  // cosine, so atan2 gives the whole angle. From (0, 0, 1) to (0, 0.6, 0.8) the axis is (-0.6, 0,
  // 0), s is 0.6, the dot is 0.8 and the turn is about 36.9 degrees around -x.
  const Vector3 axis = a.Cross(b);
  const float s = std::sqrt(axis.LengthSquared());
  // Parallel vectors leave no axis to divide by. The negated test also catches a NaN length.
  if (!(s > 1e-6f)) return Quaternion();
  return Quaternion::FromAxisAngle(axis * (1.0f / s), std::atan2(s, a.Dot(b)));
}

// A null hero, another script on him or a ride already killed all count as not riding.
bool HeroOnSpring(const Taddo* hero) {
  const auto* ride = hero != nullptr ? dynamic_cast<const TaddoSpring*>(hero->GetScript()) : nullptr;
  return ride != nullptr && ride->IsAlive();
}

}  // namespace

// The flag is set before the lookups, so a failed first call is not retried: the bone then stays
// -1 and PoseBarrel refuses to write. Measuring once also matters because PoseBarrel later
// overwrites this bone, and a second measurement would read the aimed barrel.
void Cannon::ComputeAimFrame() {
  if (aimFrameComputed) return;
  aimFrameComputed = true;
  if (GetModel()) barrelBone = GetModel()->FindBone(kBarrelBone);
  Matrix4 bone;
  if (barrelBone >= 0 && GetBoneMatrix(bone, barrelBone)) {
    Matrix4 world;
    GetWorldMatrix(world);
    Matrix4 boneWorld;
    Matrix4::Multiply(bone, world, boneWorld);
    barrelBase = bone.TransformPoint(Vector3());
    const Vector3 origin = boneWorld.TransformPoint(Vector3());
    barrelAxis = Normalised(boneWorld.TransformPoint(Vector3(0.0f, 1.0f, 0.0f)) - origin);
  }
  const Quaternion q = *GetRotation();
  const float length = std::sqrt(q.Dot(q));
  // The conjugate of a unit quaternion is its inverse, hence the division by the length; a zero
  // quaternion takes the default instead.
  inverseRotation = length > 0.0f ? Quaternion(-q.x / length, -q.y / length, -q.z / length, q.w / length) : Quaternion();
}

bool Cannon::BarrelRows(const Vector3& d, Vector3& r, Vector3& u) {
  // A horizontal vector at right angles to the aim. For d = (0, 0.6, 0.8) it is (-0.8, 0, 0), so r
  // becomes (-1, 0, 0) and u = r x d = (0, 0.8, -0.6), the barrel's upper side.
  const Vector3 across(-d.z, 0.0f, d.x);
  const float length = std::sqrt(across.LengthSquared());
  if (!(length > 1e-6f)) return false;
  r = across * (1.0f / length);
  u = Normalised(r.Cross(d));
  return true;
}

bool Cannon::PoseBarrel(const Vector3& d) {
  Vector3 r;
  Vector3 u;
  std::vector<Matrix4>& pose = GetMutablePose();
  if (barrelBone < 0 || static_cast<size_t>(barrelBone) >= pose.size() || !BarrelRows(d, r, u)) return false;
  // The aim fills the second row because the barrel runs along the bone's +y axis, the one
  // ComputeAimFrame measured. The directions are in world space, so the node's own rotation is
  // taken out before they go into the pose.
  const Vector3 rows[3] = {inverseRotation.Rotate(r), inverseRotation.Rotate(d), inverseRotation.Rotate(u)};
  const Vector3 at = inverseRotation.Rotate(barrelBase);
  Matrix4& m = pose[static_cast<size_t>(barrelBone)];
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = rows[i].x;
    m.m[i][1] = rows[i].y;
    m.m[i][2] = rows[i].z;
    m.m[i][3] = 0.0f;
  }
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  m.m[3][3] = 1.0f;
  UpdateBoneBounds(0);
  return true;
}

void Cannon::Update(int pass) {
  // This comes first so that the barrel is laid over whatever pose the critter's update leaves.
  Critter::Update(pass);
  auto* script = dynamic_cast<CannonMain*>(GetScript());
  AimingCam* camera = script != nullptr ? script->GetAimCamera() : nullptr;
  if (script == nullptr || script->state != CannonMain::kAiming || camera == nullptr) return;
  PoseBarrel(camera->viewDirection);
}

CannonMain::CannonMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  const Globals& g = GetGlobals();
  // The first aim starts at a random point inside the limits: with a maximum pan of 0.5 and a Unit
  // of 0.75, pan is -0.5 + 1.0 * 0.75 = 0.25. StartAiming hands both angles to the camera.
  pan = -g.cannonMaxPan + 2.0f * g.cannonMaxPan * Unit();
  pitch = -g.cannonMaxPitchDown + (g.cannonMaxPitchDown + g.cannonMaxPitchUp) * Unit();
  state = kEmpty;
}

CannonMain::~CannonMain() {
  // The tension sound is a node of its own, so a cannon destroyed in mid-aim has to end it here.
  if (TorvaSceneNode* sound = tensionSound.Get()) sound->Destroy();
}

Cannon* CannonMain::GetCannon() const { return dynamic_cast<Cannon*>(GetNode()); }

AimingCam* CannonMain::GetAimCamera() const { return dynamic_cast<AimingCam*>(aimCamera.Get()); }

// Only the low byte counts, and 0, 0xFF or a byte without the mouth or body bit is ignored. Flags
// 0x101 give 1, the mouth: an empty cannon then loads a hero on the spring and throws off one
// without it. Flags 0x102 give the body, which does nothing to the hero while the cannon is empty
// but aims it once loaded. While loading or aiming, the hero's contacts are ignored, yet other
// movers are still sent home.
CannonMain::Contact CannonMain::ClassifyContact(uint32_t triangleFlags, bool byHero, int32_t state, bool heroOnSpring) {
  const uint32_t low = triangleFlags & 0xFFu;
  if (low == 0 || low == 0xFFu || (low & (kMouthFlag | kBodyFlag)) == 0) return Contact::kIgnore;
  if (!byHero) return Contact::kSendHome;
  if (state == kEmpty && (low & kMouthFlag) != 0) return heroOnSpring ? Contact::kLoad : Contact::kThrowOff;
  if (state == kLoaded) return Contact::kAim;
  return Contact::kIgnore;
}

void CannonMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* hit) {
  if (hit == nullptr || mover == nullptr) return;
  Taddo* hero = level_common::Hero();
  const bool byHero = hero != nullptr && mover == hero;
  switch (ClassifyContact(hit->flags, byHero, state, HeroOnSpring(hero))) {
    case Contact::kIgnore:
      break;
    case Contact::kSendHome:
      if (auto* critter = dynamic_cast<Critter*>(mover)) critter->ResetToHome();
      break;
    case Contact::kThrowOff:
      // The throw is left to OnTimer, so the hero is not moved inside the collision callback.
      PostTimedMessage(kThrowTimer, kThrowDelay, false);
      break;
    case Contact::kLoad: {
      // The hero cannot be null here, since only his own contact yields kLoad. The script killed
      // is the ride that HeroOnSpring has just found.
      if (CarriedObject* spring = hero->carriedObject) spring->Destroy();
      if (TorvaScript* ride = hero->GetScript()) ride->Kill();
      hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      hero->controlEnabled = false;
      SwitchToCamera("camera_cannonTip", 0.0f, false, 0.0f);
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(FindHeroClip("cannon_aim"), false, false);
      SetState(kLoading);
      break;
    }
    case Contact::kAim:
      StartAiming();
      break;
  }
}

void CannonMain::OnAnimationFinished() {
  // The end of a clip played in another state must not start an aim.
  if (state != kLoading) return;
  SetState(kLoaded);
  StartAiming();
}

void CannonMain::ThrowOff() {
  Taddo* hero = level_common::Hero();
  Critter* cannon = GetCritter();
  if (hero == nullptr || cannon == nullptr) return;
  // The speed grows with the hero's size: a radius of 0.3 gives 3.0.
  const float speed = hero->GetRadius() * kThrowSpeedScale;
  hero->PopScriptsToBase();
  hero->runSpeed = speed;
  hero->hitTimer = kSafeSeconds;
  hero->SetWorldPosition(cannon->GetWorldPosition() + Vector3(0.0f, kThrowHeightShare * cannon->GetHeight(), 0.0f));
  Vector3 velocity = cannon->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, speed));
  // Overwrites the vertical part, so a tilt of the cannon changes only the horizontal push.
  velocity.y = kThrowRiseShare * hero->GetGravity();
  hero->velocity = velocity;
}

void CannonMain::StartAiming() {
  // A second call during an aim would add another camera, timer and sound.
  if (state == kAiming) return;
  Cannon* cannon = GetCannon();
  Taddo* hero = level_common::Hero();
  // Must come before the camera is set up, which reads barrelBase and barrelAxis.
  if (cannon != nullptr) cannon->ComputeAimFrame();
  if (hero != nullptr) {
    // Repeated from the loading step because a touch on a loaded cannon comes straight here, with
    // the hero still visible and in control.
    hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    hero->controlEnabled = false;
  }
  // His look is the hero camera's player control.
  if (TaddoCam* heroCamera = FindHeroCamera()) heroCamera->playerControl = false;
  CameraManager* cameras = GetCameraManager();
  SceneManager* scene = SceneServices::GetSceneManager();
  if (cannon != nullptr && cameras != nullptr && scene != nullptr) {
    const Globals& g = GetGlobals();
    auto* camera = new AimingCam();
    camera->pivot = cannon->GetWorldPosition() + cannon->barrelBase;
    Vector3 forward = cannon->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
    forward.y = 0.0f;
    forward = Normalised(forward);
    camera->baseRotation = Quaternion::FromDirection(forward);
    // The base rotation already faces the cannon's heading, so the barrel's frame only lifts
    // that heading onto the barrel; turning +Z onto the barrel would apply the heading twice
    // and aim the shot behind the cannon, into the floor.
    camera->yawFrame = TurnBetween(forward, cannon->barrelAxis);
    camera->yawSpeed = g.cannonTurnSpeed;
    camera->pitchSpeed = -g.cannonTurnSpeed;
    camera->yawMin = -g.cannonMaxPan;
    camera->yawMax = g.cannonMaxPan;
    // The absolute values keep the range around zero whatever sign the globals carry.
    camera->pitchMin = -std::fabs(g.cannonMaxPitchDown);
    camera->pitchMax = std::fabs(g.cannonMaxPitchUp);
    // The random angles on the first aim, and after that the ones Update last copied from the
    // camera.
    camera->yaw = pan;
    camera->pitch = pitch;
    // Frees the name first, in case an earlier camera still holds it.
    cameras->RemoveCamera(kCameraName);
    if (cameras->AddCamera(kCameraName, camera)) {
      scene->AddNode(camera, 0);
      cameras->SetCurrentCamera(kCameraName, 0.0f);
      aimCamera = camera;
    } else {
      // This camera never joined the scene, so it is destroyed here. The link stays empty and Fire
      // falls back to shooting along +z.
      camera->Destroy();
    }
  }
  SetState(kAiming);
  // Runs the camera's late update once by hand, because Cannon::Update may read viewDirection as
  // soon as the state is kAiming.
  if (AimingCam* camera = GetAimCamera()) camera->LateUpdate();
  PostTimedMessage(kFireTimer, kFireSeconds, false);
  tensionSound = CreateSoundNodeForSound(GetNode(), level_common::Sound("ccsh_tensn"), SoundFlags::kStart, true);
  CoreServices::GetHud().SetFadeTime(kHudFade);
  EnableUpdate();
}

void CannonMain::Update() {
  if (state != kAiming) return;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  const TaddoGameOptions& options = GetGameOptions();
  const bool fire = input != nullptr && (ButtonWasPressed(input->GetActiveDevice(), kFireButton) ||
                                         input->KeyWasPressed(options.keyJump) || input->KeyWasPressed(options.keyAttack));
  if (fire) {
    // A timer left running could end a later aim early: after a shot at 1 s and a new aim at 3 s,
    // it would fire 2 s into that aim.
    CancelTimedMessage(kFireTimer);
    Fire();
    return;
  }
  if (const AimingCam* camera = GetAimCamera()) {
    // Kept so that the next aim starts where this one ended.
    pan = camera->yaw;
    pitch = camera->pitch;
  }
}

void CannonMain::Fire() {
  AimingCam* camera = GetAimCamera();
  Cannon* cannon = GetCannon();
  Taddo* hero = level_common::Hero();
  // Read before anything is torn down; the camera itself is destroyed on the last line.
  const Vector3 d = camera != nullptr ? camera->viewDirection : Vector3(0.0f, 0.0f, 1.0f);
  if (hero != nullptr && cannon != nullptr) {
    hero->SetWorldPosition(cannon->GetWorldPosition() + cannon->barrelBase + d * kMuzzleReach);
    hero->velocity = d * kShotSpeed;
    const Vector3 facing(d.x, 0.0f, d.z);
    // An aim straight up or down has no heading, so the hero keeps his rotation.
    if (facing.LengthSquared() > 1e-12f) hero->SetRotation(Quaternion::FromDirection(facing));
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Pushed after the velocity is set, because TaddoCannon launches from its constructor.
    hero->PushStateScript("TaddoCannon");
  }
  PlaySoundOnNode(GetNode(), level_common::Sound("ccsh_releas"), 0, false, 0.0f, 0.0f);
  aimCamera.Clear();
  // Back to loaded, not empty, so a touch can aim again without another spring.
  SetState(kLoaded);
  if (TorvaSceneNode* sound = tensionSound.Get()) sound->Destroy();
  tensionSound.Clear();
  DisableUpdate();
  // The manager lets go of the camera before the node is destroyed.
  if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera(kCameraName);
  if (camera != nullptr) camera->Destroy();
}

void CannonMain::OnTimer(int32_t id) {
  // The state test drops a time-out that arrives when no aim is running.
  if (id == kFireTimer && state == kAiming) {
    Fire();
  } else if (id == kThrowTimer) {
    ThrowOff();
  }
}

void CannonMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageAskLoaded) {
    // Loading and aiming also count as loaded. The answer goes through the sender's bool pointer;
    // without one the message is still used up.
    if (argument.PointsTo<bool>()) argument.WriteBool(state != kEmpty);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void CannonMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  if (section.GetInt("state", kEmpty) != kLoaded) return;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->SetAnimation(FindHeroClip("cannon_aim"), false, true);
    // The clip is held still at speed zero, as nothing is left to play for a cannon already
    // loaded.
    model->SetAnimationSpeed(0.0f);
  }
  SetState(kLoaded);
}

std::string CannonMain::SaveVariables() { return SaveCritterStateLines(*this, state); }

// The placing happens once, in the constructor, so a critter named "cannon" must already exist.
// Without it, or without the bone, nothing moves.
CannonCartMain::CannonCartMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* cannon = level_common::FindCritter("cannon");
  auto* cart = dynamic_cast<GatorNode*>(node);
  Matrix4 bone;
  if (cannon == nullptr || cart == nullptr || !cart->GetBoneMatrixByName(bone, "locator_cannon")) return;
  cannon->SetWorldPosition(cart->GetWorldPosition() + bone.TransformPoint(Vector3()));
}

// Launch works from the velocity the hero already has, so Fire must set it before pushing this
// script.
TaddoCannon::TaddoCannon(TorvaSceneNode* node) : ShrunkCannonFlight(node) { Launch(); }
