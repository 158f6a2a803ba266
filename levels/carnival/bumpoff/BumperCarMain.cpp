/*
 * Runs a drivable arena car from boarding to leaving or crashing. Messages start and end a ride:
 * Board seats the hero, after which Update reads the controls each frame and Drive turns them into
 * velocity, heading, clips, sound and a collision move. SetState does the entry work of a state,
 * and OnAnimationFinished brings the car out of a crash. The hero's vehicle name ties the two
 * together: Drive does nothing until it names this car, and LeaveCar clears it. The forward crash
 * hands the hero to a flight script, which arms the targets until it is killed.
 */
#include "levels/carnival/bumpoff/BumperCarMain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "core/GameUiInterface.h"
#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "levels/carnival/bumpoff/BumperCarHud.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollidableNode.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(BumperCarMain);
TORVA_REGISTER_SCRIPT(TaddoThrownFromCar);

namespace {

constexpr float kBumperCarTiny = 1e-9f;

// Null when there is no hero or he is of another type, so callers test the result before use.
Taddo* BumperCarHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

TaddoCam* BumperCarCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

// The rotation applied to +Z.
Vector3 BumperCarFacing(const TorvaSceneNode& node) { return node.GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f)); }

// A null model or an unloaded clip is skipped, so callers can pass either without a test of their
// own.
void BumperCarPlay(GatorNode* model, const AssetHandle<AnimationClip>& clip, bool loop) {
  if (model != nullptr && clip) model->SetAnimation(clip, loop, false);
}

void BumperCarBlend(GatorNode* model, const AssetHandle<AnimationClip>& clip, float seconds) {
  if (model != nullptr && clip) model->BlendToAnimation(clip, seconds, true, false);
}

}  // namespace

BumperCarMain::BumperCarMain(TorvaSceneNode* node) : CritterMain(node) {
  // Empty, as the factory's zeroed object starts.
  state = kStateEmpty;
  // Starting at the largest float lets the very first bump sound, as the timer is already past
  // kBumpSoundInterval; adding frame steps to it leaves it there.
  bumpSoundTimer = FLT_MAX;
  if (node != nullptr) heading = node->GetWorldRotation();
  carIdleClip = FindHeroClip("bumpercar_idle001");
  carDriveClip = FindHeroClip("bumpercar_idle001");
  carCrashForwardClip = FindHeroClip("bumpercar_crashhard_fwd");
  carCrashBackClip = FindHeroClip("bumpercar_crashhard_bkwd");
  heroIdleClip = FindHeroClip("taddo_bumperidle001");
  heroForwardClip = FindHeroClip("taddo_bumperforward");
  heroBackwardClip = FindHeroClip("taddo_bumperbackward");
  heroCrashForwardClip = FindHeroClip("taddo_bumpercrashmed_fwd");
  heroCrashBackClip = FindHeroClip("taddo_bumpercrashmed_bkwd");
  if (Critter* car = GetCritter()) {
    // The tuning angle is in degrees and the slope limit in radians: 30 becomes about 0.524.
    car->slopeLimit = GetGlobals().bumpercarMaxRampAngle * std::numbers::pi_v<float> / 180.0f;
    car->SetFlags(CollidableNode::kFlagCollidable, true, false);
    car->kind = kCritterVehicle;
    // The full size is read here, before any state is entered, because the empty state halves the
    // critter's radius. Board and the pad search rely on these stored values.
    carRadius = car->GetRadius();
    carHeight = car->GetHeight();
  }
  EnableUpdate();
}

BumperCarMain::~BumperCarMain() {
  // A car destroyed in mid-ride must not leave the camera with its driving settings. Before the
  // first boarding the saved speed is its initial 1.
  if (TaddoCam* camera = BumperCarCamera()) {
    camera->recentreAllowed = true;
    camera->speedScale = savedCameraTurnSpeed;
  }
  DestroyHud();
}

BumperCarHud* BumperCarMain::GetHud() const { return dynamic_cast<BumperCarHud*>(hud.Get()); }

Critter* BumperCarMain::FindPad() const {
  if (activatorName.empty()) return nullptr;
  return GetCritterManagerInterface().FindCritter(activatorName);
}

// The empty name is ruled out first, so a hero on foot is not matched against any node.
bool BumperCarMain::IsHeroVehicle() const {
  const Taddo* hero = BumperCarHero();
  return hero != nullptr && GetNode() != nullptr && !hero->fields.vehicle.empty() && hero->GetVehicle() == GetNode();
}

void BumperCarMain::Activate() { HandleMessage(this, kMessageBoard, 0); }

// Clearing the pointer matters: Board creates a new motor sound when it finds null here.
void BumperCarMain::DestroyMotor() {
  if (motorSound != nullptr) motorSound->Destroy();
  motorSound = nullptr;
}

void BumperCarMain::DestroyHud() {
  if (TorvaSceneNode* node = hud.Get()) node->Destroy();
  hud.Clear();
}

// Undoes the widened orbit and the faster turning set by Board. Recentring is not given back here;
// entering the empty state does that.
void BumperCarMain::RestoreCameraOrbit() {
  TaddoCam* camera = BumperCarCamera();
  if (camera == nullptr) return;
  const Globals& g = GetGlobals();
  camera->SetOrbit(g.camOrbitradius, g.camElevation, g.camLookahead, kCameraBlendSeconds);
  camera->speedScale = savedCameraTurnSpeed;
}

// Tries points 1.5 car radii from the centre, sweeping a probe as wide as the hero from the car to
// each. The chosen point is then dropped to the ground by a short downward trace.
Vector3 BumperCarMain::FindPadSpot() {
  Critter* car = GetCritter();
  if (car == nullptr) return Vector3();
  const Taddo* hero = BumperCarHero();
  Vector3 offset = BumperCarFacing(*car);
  offset.y = 0.0f;
  offset = offset * (carRadius * 1.5f);
  const Vector3 at = car->GetWorldPosition();
  const Vector3 base = at + Vector3(0.0f, 0.25f, 0.0f);
  const float probe = hero != nullptr ? hero->GetRadius() : 0.0f;
  const Quaternion turn = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), std::numbers::pi_v<float> * 0.25f);
  for (int32_t i = 0; i < 8; ++i) {
    // The turn comes before the test, so the first direction tried is 45 degrees off the facing
    // and the eighth, at 360, is straight ahead. If all eight are blocked, that last one is used.
    offset = turn.Rotate(offset);
    RefHandle<CollisionHit> hit;
    Collide(hit, base, base + offset, probe, car, 0);
    if (!hit->IsHit()) break;
  }
  const Vector3 top = at + offset + Vector3(0.0f, 0.1f, 0.0f);
  const Vector3 bottom = top - Vector3(0.0f, 1.0f, 0.0f);
  RefHandle<CollisionHit> ground;
  Collide(ground, top, bottom, 0.01f, car, 0);
  // The trace runs from 0.1 above the car's origin to 0.9 below it, and the hit fraction picks the
  // point along it: 0.1 gives the origin's own height, 0.5 gives 0.4 below.
  return top + (bottom - top) * ground->fraction;
}

void BumperCarMain::PlaceActivator() {
  Critter* pad = FindPad();
  if (pad == nullptr) return;
  const Vector3 spot = FindPadSpot();
  pad->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  pad->SetWorldPosition(spot + Vector3(0.0f, 0.001f, 0.0f));
}

// Order matters here: entering the empty state moves the pad beside the car, and the hero is then
// placed at the pad's new position. Clearing the vehicle name first also makes IsHeroVehicle false
// for whatever follows.
void BumperCarMain::LeaveCar() {
  RestoreCameraOrbit();
  Taddo* hero = BumperCarHero();
  if (hero != nullptr) {
    hero->SetVehicleName("");
    hero->PopScriptsToBase();
  }
  SetState(kStateEmpty);
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node == nullptr) return;
  // Without a pad he stands where the pad would have gone.
  Critter* pad = FindPad();
  hero->SetPosition(pad != nullptr ? pad->GetWorldPosition() : FindPadSpot());
  Vector3 facing = BumperCarFacing(*node);
  if (facing.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(facing));
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // Boarding took his collision for the ride; on foot he needs it back.
  hero->SetFlags(CollidableNode::kFlagCollidable, true, false);
}

// Prepares the hero, then the car, then the camera, sound and speedometer. Setting the vehicle
// name is what lets Drive run.
void BumperCarMain::Board() {
  Critter* car = GetCritter();
  if (car == nullptr) return;
  const Globals& g = GetGlobals();
  Taddo* hero = BumperCarHero();
  if (hero != nullptr) {
    hero->PopScriptsToBase();
    hero->AttachScriptByName("noscript");
    // Drive returns early while the hero's control is off, so he needs it to steer the car.
    hero->EnableControl();
    hero->frozen = false;
    hero->SetAnimationSpeed(1.0f);
    hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    // Drive sets him on the car's own position every frame, so with collision on he would overlap
    // the car he sits in.
    hero->SetFlags(CollidableNode::kFlagCollidable, false, false);
  }
  car->SetFlags(CollidableNode::kFlagCollidable, true, false);
  // Brings back the full size, as the empty state had cut the radius to half.
  car->SetHeight(carHeight);
  car->SetRadius(carRadius);
  if (hero != nullptr) {
    hero->ClearAnimation();
    BumperCarPlay(hero, heroIdleClip, true);
  }
  SetState(kStateIdle);
  TaddoCam* camera = BumperCarCamera();
  if (camera != nullptr) {
    // Widens the view for driving; RestoreCameraOrbit goes back to the plain tuning values.
    camera->SetOrbit(g.camOrbitradius * 3.0f, g.camElevation * 3.0f, g.camLookahead * 5.0f, kCameraBlendSeconds);
  }
  if (motorSound == nullptr) {
    // Starts looping in silence; Drive raises the volume with the speed.
    motorSound = CreateSoundNode("kbc_motor", SoundFlags::kLoop | SoundFlags::kStart, car, true);
    if (motorSound != nullptr) motorSound->SetVolume(0.0f);
  }
  // Drive writes heading back to the car each frame, so it must start from the car's present
  // rotation. A value left from an earlier ride would snap the car round, for instance after a
  // forward crash has turned it.
  heading = *car->GetRotation();
  EnableUpdate();
  if (camera != nullptr) {
    // The old speed has to be saved before the next line overwrites it, or leaving could not bring
    // it back.
    savedCameraTurnSpeed = camera->speedScale;
    camera->speedScale = kDrivingCameraTurnSpeed;
    camera->recentreAllowed = false;
  }
  if (hero != nullptr) hero->SetVehicleName(car->GetName());
  throttle = 0.0f;
  car->velocity = Vector3();
  // The instructions appear once for each car object, on its first ride.
  if (firstRide) {
    CoreServices::GetGameUi().AddOnScreenText("bcboinstructions", 0);
    firstRide = false;
  }
  if (Critter* pad = FindPad()) pad->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
  // Removes any earlier speedometer first, so that boarding again cannot leave two on screen.
  DestroyHud();
  auto* speedometer = new BumperCarHud();
  speedometer->fullScaleSpeed = g.bumpercarTopSpeed;
  SceneManager* scene = SceneServices::GetSceneManager();
  if (scene != nullptr && scene->GetRoot() != nullptr) {
    scene->AddNode(speedometer, 0);
    hud = speedometer;
  } else {
    // With no scene root to own it, the new node is destroyed at once and the link stays empty;
    // Drive copes with a null speedometer.
    speedometer->Destroy();
  }
}

// The eased throttle decides the outcome. At 0 or below the hero stays seated and the car plays
// its backward crash; above 0 he is taken out, the car is hidden and he is thrown over the front.
void BumperCarMain::Bumped() {
  Critter* car = GetCritter();
  if (car == nullptr) return;
  if (!(throttle > 0.0f)) {
    SetState(kStateCrashBack);
    return;
  }
  RestoreCameraOrbit();
  // Must come before the crash state is set, since LeaveCar ends in the empty state and puts the
  // hero at the pad. The steps below override both.
  LeaveCar();
  Taddo* hero = BumperCarHero();
  if (hero != nullptr) {
    hero->SetVehicleName("");
    hero->PopScriptsToBase();
  }
  SetState(kStateCrashForward);
  // The hero starts just in front of the car, so its collision is off during the throw.
  // OnAnimationFinished turns it on again and shows the car.
  car->SetFlags(CollidableNode::kFlagCollidable, false, false);
  car->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (hero == nullptr) return;
  Vector3 fwd = BumperCarFacing(*car);
  fwd.y = 0.0f;
  hero->SetWorldPosition(car->GetWorldPosition() + fwd + Vector3(0.0f, kThrowLift, 0.0f));
  // The facing is flattened but not normalised again, so a tilted car throws him less far. A level
  // car facing +Z gives (0, 1.75, 3).
  hero->velocity = Vector3(kThrowSpeed * fwd.x, kThrowRise, kThrowSpeed * fwd.z);
  if (fwd.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(fwd));
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  // Attached last because the script's constructor calls Launch, by which time his position,
  // rotation and velocity must be set.
  hero->AttachScriptByName("TaddoThrownFromCar");
}

void BumperCarMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit: {
      Taddo* hero = BumperCarHero();
      // A hero who is already dead or still invincible ignores the hit, so his death is not
      // started twice.
      if (hero == nullptr || hero->health <= 0 || hero->invincibilityTime > 0.0f) return;
      // Gives 0 for any positive maximum.
      hero->health = std::min(hero->maxHealth, 0);
      // Comes before the death starts, because it pops the hero's scripts and moves him to the
      // pad.
      LeaveCar();
      hero->StartDeath();
      SwitchToCamera(kLegsDeathCamera, 0.0f, false, 0.0f);
      return;
    }
    case kMessageRespawn: {
      CameraManager* cameras = GetCameraManager();
      if (cameras != nullptr && ToLower(cameras->GetCurrentName()) == ToLower(kLegsDeathCamera)) {
        RestorePlayerCamera(0.0f);
      }
      // The car goes home before the pad is placed, as the pad's spot is worked out from the car's
      // position.
      if (Critter* car = GetCritter()) car->ResetToHome();
      PlaceActivator();
      if (IsHeroVehicle()) {
        RestoreCameraOrbit();
        SetState(kStateEmpty);
      }
      return;
    }
    case kMessageReset:
      SetState(kStateEmpty);
      if (!IsHeroVehicle() && GetNode() != nullptr) GetNode()->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
      return;
    case kMessageLink:
      // Keeps the pad's name and not a pointer; FindPad looks it up on each use, so a pad that has
      // gone simply yields null.
      if (sender != nullptr && sender->GetNode() != nullptr) activatorName = sender->GetNode()->GetName();
      return;
    case kMessageBoard:
      Board();
      return;
    case kMessageBumped:
      Bumped();
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// Stores the state, then does the work of entering it. Driving has no case, because Drive chooses
// its clips by the throttle's direction.
void BumperCarMain::SetState(int32_t newState) {
  Critter* car = GetCritter();
  Taddo* hero = BumperCarHero();
  state = newState;
  switch (newState) {
    case kStateEmpty:
      PlaceActivator();
      DestroyMotor();
      BumperCarBlend(car, carIdleClip, kStateBlendSeconds);
      if (car != nullptr) {
        car->SetHeight(carHeight);
        // An empty car collides at half its radius, while the pad distance still uses the full
        // one: a radius of 0.8 gives 0.4 for collision and a pad 1.2 away.
        car->SetRadius(carRadius * 0.5f);
      }
      if (TaddoCam* camera = BumperCarCamera()) camera->recentreAllowed = true;
      DestroyHud();
      break;
    case kStateIdle:
      BumperCarBlend(car, carIdleClip, kStateBlendSeconds);
      BumperCarBlend(hero, heroIdleClip, kStateBlendSeconds);
      break;
    case kStateCrashForward:
      DestroyMotor();
      // Crash clips are played without looping, since it is their end that takes the car out of
      // the crash state through OnAnimationFinished.
      BumperCarPlay(car, carCrashForwardClip, false);
      BumperCarPlay(hero, heroCrashForwardClip, false);
      break;
    case kStateCrashBack:
      BumperCarPlay(car, carCrashBackClip, false);
      BumperCarPlay(hero, heroCrashBackClip, false);
      break;
    default:
      break;
  }
}

// Ends the two crash states and ignores clips finishing in any other. After a backward crash the
// hero is still seated, so the car goes idle; after a forward crash LeaveCar has cleared his
// vehicle name, so it goes empty.
void BumperCarMain::OnAnimationFinished() {
  Critter* car = GetCritter();
  if (car == nullptr) return;
  if (state == kStateCrashForward) {
    // The car reappears facing the opposite way. It is turned before SetState, so the pad search
    // already uses the new facing.
    Vector3 back = BumperCarFacing(*car) * -1.0f;
    back.y = 0.0f;
    if (back.LengthSquared() > 0.0f) car->SetRotation(Quaternion::FromDirection(back));
    car->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  } else if (state != kStateCrashBack) {
    return;
  }
  car->SetFlags(CollidableNode::kFlagCollidable, true, false);
  SetState(IsHeroVehicle() ? kStateIdle : kStateEmpty);
}

void BumperCarMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* hit) {
  Critter* car = GetCritter();
  // Handles just those hits that report no other node; a hit on a node is left alone here.
  if (other != nullptr || hit == nullptr || car == nullptr) return;
  if (state == kStateDriving && (hit->flags & kKillSurface) != 0) {
    LeaveCar();
    if (Taddo* hero = BumperCarHero()) hero->RequestRespawn(true, true);
    car->ResetToHome();
    // LeaveCar has already put the pad beside the spot where the car was lost, so it is placed
    // again once the car is home.
    PlaceActivator();
    return;
  }
  const Vector3 n = hit->Normal();
  // The normal's y is the cosine of the slope. With a 30 degree limit the bound is about 0.866:
  // flat ground (1) counts as drivable and a wall (0) as a bump.
  if (n.y > std::cos(GetGlobals().bumpercarMaxRampAngle * std::numbers::pi_v<float> / 180.0f)) {
    // Takes out the part of the velocity along the normal and keeps the rest: on flat ground (0,
    // -2, 3) becomes (0, 0, 3).
    car->velocity -= n * n.Dot(car->velocity);
    return;
  }
  // Scraping along a wall can report a hit every frame, so bump sounds are kept more than 0.3 s
  // apart. Drive advances the timer.
  if (bumpSoundTimer > kBumpSoundInterval) {
    PlaySound("kbc_genericbump", SoundFlags::kNotify, car, false, 0.0f, 0.0f);
    bumpSoundTimer = 0.0f;
  }
}

float BumperCarMain::SteerInput(const BumperCarControls& controls) {
  float steer = controls.stickX;
  if (controls.keyboard) {
    if (controls.keyLeft) {
      steer = -1.0f;
    } else if (controls.keyRight) {
      steer = 1.0f;
    }
  }
  return steer;
}

float BumperCarMain::ThrottleInput(const BumperCarControls& controls) {
  float input = static_cast<float>(controls.rightTrigger) / 255.0f;
  // The left trigger wins when both are pressed: right 255 with left 51 gives -0.2.
  if (controls.leftTrigger != 0) input = -(static_cast<float>(controls.leftTrigger) / 255.0f);
  if (controls.keyboard) {
    if (controls.keyForward) {
      input = 1.0f;
    } else if (controls.keyBackward) {
      input = -1.0f;
    }
  }
  return input;
}

BumperCarControls BumperCarMain::ReadControls() {
  BumperCarControls controls;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  // Without an input manager the default controls are returned, which means no steering, no
  // throttle and no leaving.
  if (input == nullptr) return controls;
  const TaddoGameOptions& options = GetGameOptions();
  if (device != nullptr) {
    float y = 0.0f;
    device->GetLeftStick(controls.stickX, y);
    controls.leftTrigger = device->current.leftTrigger;
    controls.rightTrigger = device->current.rightTrigger;
    controls.keyboard = device->IsKeyboardMouse();
    controls.leavePressed = device->WasPressed(kLeaveButton);
  }
  controls.keyLeft = input->KeyIsHeld(options.keyLeft);
  controls.keyRight = input->KeyIsHeld(options.keyRight);
  controls.keyForward = input->KeyIsHeld(options.keyForward);
  controls.keyBackward = input->KeyIsHeld(options.keyBackward);
  // Unlike the direction keys, the pick-up key counts whichever device is active.
  controls.leavePressed = controls.leavePressed || input->KeyWasPressed(options.keyPickup);
  return controls;
}

void BumperCarMain::Update() { Drive(ReadControls(), GatorNode::GetClock().GetStep()); }

// One driving frame: drag, steering, throttle and clips, sound, acceleration, then the move. The
// velocity is worked on in a local copy and stored just before the move.
void BumperCarMain::Drive(const BumperCarControls& controls, float dt) {
  Critter* car = GetCritter();
  Taddo* hero = BumperCarHero();
  if (car == nullptr) return;
  const Globals& g = GetGlobals();
  const float topSpeed = g.bumpercarTopSpeed;
  const float gravity = car->GetGravity();
  const Vector3 start = car->GetWorldPosition();
  Vector3 v = car->velocity;
  // The velocity before drag, which sets the steering strength below.
  const Vector3 u = v;
  if (hero == nullptr || !IsHeroVehicle() || !hero->controlEnabled) return;
  const float steerInput = SteerInput(controls);
  // Runs before the state test, so the bump timer goes on counting during a backward crash.
  bumpSoundTimer += dt;
  if (state != kStateIdle && state != kStateDriving) return;
  if (controls.leavePressed) {
    LeaveCar();
    return;
  }
  const float previousThrottle = throttle;

  // Drag, with a share of the motion turned into the facing.
  if (car->onGround) {
    const float s = std::sqrt(v.x * v.x + v.z * v.z);
    const float drag = g.bumpercarDragMultiplier;
    // Drag takes dt / drag off the speed each frame, whatever the speed. When that is more than
    // the speed left, the car stops; this also keeps the division below away from a speed of 0.
    if (dt > s * drag) {
      v.x = 0.0f;
      v.z = 0.0f;
    } else {
      // At speed 4, drag 0.5 and dt 0.02, f is 1 - 0.02 / 2 = 0.99 and the new speed 3.96.
      const float f = 1.0f - dt / (s * drag);
      const float ns = f * s;
      Vector3 fwd = BumperCarFacing(*car);
      fwd.y = 0.0f;
      fwd = fwd.LengthSquared() > 0.0f ? fwd.Normalized() : Vector3();
      // The share of motion that keeps its old direction. With 0.75, a car sliding sideways at 4
      // keeps 3 of it sideways and gains 1 along its facing, before drag.
      const float k = g.bumpercarMomentumKeep;
      v.x = k * f * v.x + (1.0f - k) * ns * fwd.x;
      v.z = k * f * v.z + (1.0f - k) * ns * fwd.z;
    }
  }

  // Steering, in proportion to the speed up to 1 unit a second; none at rest.
  const float steer = std::clamp(steerInput, -kSteerLimit, kSteerLimit);
  const float sf = std::min(1.0f, std::sqrt(u.x * u.x + u.z * u.z));
  if (std::fabs(v.x) >= kBumperCarTiny || std::fabs(u.y) >= kBumperCarTiny || std::fabs(v.z) >= kBumperCarTiny) {
    heading.Multiply(Quaternion::FromEulerAngles(0.0f, sf * steer * g.bumpercarTurnRate * dt, 0.0f));
    // Repeated multiplication lets the quaternion's length drift, so it is brought back to 1 each
    // time.
    const float n = std::sqrt(heading.Dot(heading));
    if (n > kBumperCarTiny) heading = Quaternion(heading.x / n, heading.y / n, heading.z / n, heading.w / n);
  }
  // Taken from the heading just steered, so this frame's acceleration already follows the turn.
  Vector3 facing = heading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  facing = facing.LengthSquared() > 0.0f ? facing.Normalized() : Vector3(0.0f, 0.0f, 1.0f);

  // Throttle, eased towards the input without passing it.
  const float input = ThrottleInput(controls);
  const float step = kThrottleRate * dt;
  // Going from 0 to full takes 0.4 s. At dt 0.02 the step is 0.05, so 0.98 heading for 1 stops at
  // exactly 1; in the same way a released throttle reaches exactly 0, which the idle test below
  // needs.
  throttle = throttle < input ? std::min(input, throttle + step) : std::max(input, throttle - step);
  if (std::fabs(input) >= kBumperCarTiny && state != kStateDriving) SetState(kStateDriving);
  if (state == kStateDriving) {
    if (throttle == 0.0f) {
      BumperCarBlend(car, carIdleClip, kClipBlendSeconds);
      BumperCarBlend(hero, heroIdleClip, kClipBlendSeconds);
      SetState(kStateIdle);
    } else if (previousThrottle <= 0.0f && throttle > 0.0f) {
      BumperCarBlend(car, carDriveClip, kClipBlendSeconds);
      BumperCarBlend(hero, heroForwardClip, kClipBlendSeconds);
    } else if (previousThrottle >= 0.0f && throttle < 0.0f) {
      BumperCarBlend(car, carDriveClip, kClipBlendSeconds);
      BumperCarBlend(hero, heroBackwardClip, kClipBlendSeconds);
    }
  }

  const float speed = std::sqrt(v.x * v.x + u.y * u.y + v.z * v.z);
  if (BumperCarHud* speedometer = GetHud()) speedometer->speed = speed;
  if (motorSound != nullptr) {
    // Full volume is reached at 1 unit a second. The pitch value goes on rising with speed, from
    // -1.25 at rest to -0.5 at 5.
    motorSound->SetVolume(std::min(1.0f, speed));
    motorSound->SetPitch(speed * 0.15f - 1.25f);
  }

  // Acceleration; only driving caps the speed.
  if (std::fabs(input) >= kBumperCarTiny) {
    v += facing * (input * g.bumpercarAcceleration * dt);
    const float h2 = v.x * v.x + v.z * v.z;
    if (h2 > topSpeed * topSpeed) {
      // Scales x and z alike, so the direction is kept and falling is not limited: with a top
      // speed of 6, (6, 8) is scaled by 0.6 to (3.6, 4.8).
      const float k = topSpeed / std::sqrt(h2);
      v.x *= k;
      v.z *= k;
    }
  }
  if (std::fabs(v.x) < kBumperCarTiny) v.x = 0.0f;
  if (std::fabs(v.z) < kBumperCarTiny) v.z = 0.0f;
  // Must be stored before the move, during which OnCollision may change the car's own velocity.
  car->velocity = v;

  car->MoveWithCollision(gravity, 0);
  // A collision report may have taken the hero out.
  if (!IsAlive() || GetCritter() != car) return;
  Vector3 at = car->GetWorldPosition();
  // A car that ends more than 0.5 above its home height is set back to that height, keeping its x
  // and z: with home at 2, a car at 2.6 goes to 2.
  if (at.y > car->homePosition.y + kHeightAboveHome) {
    at.y = car->homePosition.y;
    car->SetWorldPosition(at);
  }
  car->SetRotation(heading);
  // Asked again because a collision during the move may have ended the ride, and the hero must
  // then stay where LeaveCar put him.
  if (IsHeroVehicle()) {
    hero->SetWorldPosition(car->GetWorldPosition());
    hero->SetRotation(car->GetWorldRotation());
  }
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    // Passes the position from before the move as well, so regions are tested against the whole
    // step.
    regions->TestObject(car, start, car->GetWorldPosition(), false);
  }
}

// The sounds are named before Launch starts the flight, and the targets are armed once it is under
// way.
TaddoThrownFromCar::TaddoThrownFromCar(TorvaSceneNode* node) : TaddoFlying(node) {
  flightSound = "ccsh_vfly";
  splatSound = "ccsh_vwall";
  waitSound = "ccsh_vslide";
  landSound = "bmtr_vskid";
  Launch();
  if (CritterManager* critters = GetCritterManager()) critters->SendMessageByPrefix(kTargetPrefix, this, kMessageArm, 0);
}

TaddoThrownFromCar::~TaddoThrownFromCar() = default;

void TaddoThrownFromCar::Kill() {
  // A second call stops here, so the targets are disarmed once. The message goes out before the
  // base class ends the script, while it is still alive to be the sender.
  if (!IsAlive()) return;
  if (CritterManager* critters = GetCritterManager()) critters->SendMessageByPrefix(kTargetPrefix, this, kMessageDisarm, 0);
  // The flight's own end (End would come back here).
  TaddoFlying::Kill();
}
