// The fan boat's frame: glide-in, parked, the driving physics and the dock exit.

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "foundation/Strings.h"
#include "levels/bayou/fanboat/FanBoat.h"
#include "levels/bayou/fanboat/FanBoatMain.h"
#include "levels/bayou/fanboat/FanBoatWake.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorModel.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaEngine.h"
#include "ui/HUDUI.h"
#include "world/AnimationInstance.h"
#include "world/CollidableNode.h"
#include "world/CollisionQueries.h"

namespace {

constexpr float kBoatTiny = 1e-9f;
constexpr float kBoatOnWaterHeight = 0.005f;
constexpr float kBoatSteerLimit = 0.99f;
constexpr float kBoatSweepKeep = 0.99f;
constexpr float kBoatRudderRate = 3.0f;
constexpr float kBoatThrottleRate = 2.5f;
constexpr float kBoatFollowDriving = 50.0f;
constexpr float kBoatFollowAfterBoost = 5.0f;
constexpr float kBoatGroundContactTime = 0.2f;
constexpr float kBoatBumpInterval = 0.3f;
constexpr float kBoatForgetBumpTime = 2.0f;
constexpr float kBoatLevelCosine = 0.999f;
const Vector3 kBoatUp(0.0f, 1.0f, 0.0f);

Taddo* DrivingHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

TaddoCam* DrivingCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr;
}

Quaternion BoatYaw(float angle) { return Quaternion::FromAxisAngle(kBoatUp, angle); }

Quaternion BoatTimes(Quaternion a, const Quaternion& b) {
  a.Multiply(b);
  return a;
}

Quaternion BoatUnit(Quaternion q) {
  const float n = std::sqrt(q.Dot(q));
  if (!(n > kBoatTiny)) return Quaternion();
  return Quaternion(q.x / n, q.y / n, q.z / n, q.w / n);
}

// Moves value toward target by at most step.
float BoatApproach(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

bool BoatHasMotion(const Vector3& v) {
  return std::fabs(v.x) >= kBoatTiny || std::fabs(v.y) >= kBoatTiny || std::fabs(v.z) >= kBoatTiny;
}

// Any unit axis at right angles to the vertical-ish vector v.
Vector3 BoatHorizontalAxis(const Vector3& v) {
  // This is v cross +Y, so turning by acos(v.y) about it brings a unit v upright; a vertical v
  // gives no length and falls back to +X.
  Vector3 axis(-v.z, 0.0f, v.x);
  if (axis.LengthSquared() < 1e-12f) axis = Vector3(1.0f, 0.0f, 0.0f);
  return axis.Normalized();
}

}  // namespace

bool FanBoatMain::IsOnWater() {
  TorvaSceneNode* node = GetNode();
  return node != nullptr && node->GetWorldPosition().y - waterLevel < kBoatOnWaterHeight;
}

BoatInput FanBoatMain::ReadInput() {
  BoatInput in;
  TorvaEngine* engine = TorvaEngine::Instance();
  const InputManager* input = engine != nullptr ? engine->GetInputManager() : nullptr;
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  if (device == nullptr) return in;
  float y = 0.0f;
  device->GetLeftStick(in.steer, y);
  in.throttle = std::max(0.0f, static_cast<float>(device->current.rightTrigger) / 255.0f);
  if (device->IsKeyboardMouse()) {
    // The boat only steers: forward and backward do nothing.
    float ignored = 0.0f;
    ApplyMovementKeys(*input, in.steer, ignored);
  }
  if (input->KeyIsHeld(GetGameOptions().keyHover)) in.throttle = 1.0f;
  return in;
}

void FanBoatMain::Update() { Step(ReadInput(), GatorNode::GetClock().GetStep()); }

// The state picks what moves the node: the glide and the dock exit place it directly, Drive works
// through a velocity, and parked only winds down the fan. Input reaches Drive alone, and boarding
// falls to the default branch, which leaves the boat still.
void FanBoatMain::Step(const BoatInput& input, float dt) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const Globals& globals = GetGlobals();
  TaddoCam* camera = DrivingCamera();
  if (camera != nullptr) camera->SetFieldOfView(globals.fanboatNormalFov, 0.0f);
  switch (state) {
    case kStateGlideIn: {
      glideTime -= dt;
      if (glideTime <= 0.0f) {
        glideTime = 0.0f;
        if (HUDUI* hud = HUDUI::Get(); hud != nullptr && hud->fadeActive) hud->SetFadeTime(0.25f);
        SetState(kStateIdle);
      }
      Vector3 f = node->GetForwardVector();
      f.y = 0.0f;
      // The distance left is the square of the time left: a level boat is 4 behind the target at 2
      // seconds, 1 at 1 second and 0 at the end, so it slows evenly and stops exactly there.
      node->SetPosition(glideTarget - f * (glideTime * glideTime));
      break;
    }
    case kStateParked:
      if (FanBoat* boat = GetBoat(); boat != nullptr && boat->fanBlades != nullptr) {
        boat->fanBlades->SetAnimationSpeed(std::max(0.0f, boat->fanBlades->GetAnimationSpeed() - dt));
      }
      break;
    case kStateIdle:
    case kStateThrottle: {
      const Taddo* hero = DrivingHero();
      if (hero != nullptr && !hero->controlEnabled) return;
      Drive(input, dt);
      break;
    }
    case kStateDockExit:
      // The rest of the way shrinks by the share 2 * dt each frame, so the boat eases in and would
      // never quite arrive. Past 0.95, after about 1.5 seconds at 60 frames a second, EndDockExit
      // puts it on the exact end.
      exitBlend += 2.0f * dt * (1.0f - exitBlend);
      if (exitBlend <= 0.95f) {
        const Quaternion r = Quaternion::Slerp(tiltFrom, tiltTo, exitBlend);
        node->SetRotation(r);
        node->SetWorldPosition(exitFrom + (exitTo - exitFrom) * exitBlend);
        if (Critter* hero = GetCritterManagerInterface().GetHero()) {
          hero->SetRotation(r);
          hero->SetPosition(*node->GetPosition());
        }
      } else {
        EndDockExit();
        return;
      }
      break;
    default:
      break;
  }
  if (boostTime <= 0.0f && boostFovBlend > 0.0f) {
    boostFovBlend = std::max(0.0f, boostFovBlend - dt);
    if (camera != nullptr) {
      camera->SetFieldOfView(globals.fanboatNormalFov +
                             (globals.fanboatBoostFov - globals.fanboatNormalFov) * boostFovBlend);
    }
  }
}

// Undoes what Activate and Seat did: the boat gets back the model it was built with, the hero a
// new script and the camera its saved values.
void FanBoatMain::EndDockExit() {
  TorvaSceneNode* node = GetNode();
  FanBoat* boat = GetBoat();
  exitBlend = 1.0f;
  if (boat != nullptr) {
    boat->ClearAnimation();
    boat->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
    boat->SetModel(boatModel);
    boat->SetAnimation(boat->GetIdleAnimation(), false, false);
  }
  // The blend stopped short of 1, so the end pose is set outright. This must come before
  // SetState(kStateParked), which stores the node's pose as home.
  node->SetRotation(tiltTo);
  node->SetWorldPosition(exitTo);
  if (Critter* critter = GetCritter()) {
    critter->homePosition = exitTo;
    critter->homeRotation = tiltTo;
  }
  if (Critter* hero = GetCritterManagerInterface().GetHero()) hero->AttachScriptByName("TaddoExitBoat");
  if (CameraManager* cameras = GetCameraManager()) {
    if (GameCam* current = cameras->FindCamera(cameras->GetCurrentName())) {
      current->SetFieldOfView(savedCamFov);
      if (auto* heroCamera = dynamic_cast<TaddoCam*>(current)) {
        heroCamera->speedScale = savedCamFollow;
        heroCamera->recentreAllowed = true;
      }
    }
  }
  SetState(kStateParked);
}

// Builds the new velocity step by step, stores it in the critter and lets MoveWithCollision turn
// it into a move; what follows reads the result back. boatHeading holds the facing without the
// bank. While tiltTime runs it is recomputed from tiltFrom and tiltTo, so a yaw must be given to
// all three or the next slerp would undo it.
void FanBoatMain::Drive(const BoatInput& input, float dt) {
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  FanBoat* boat = GetBoat();
  if (node == nullptr || critter == nullptr) return;
  const Globals& globals = GetGlobals();
  const float g = critter->GetGravity() * globals.fanboatGravityMultiplier;
  const Vector3 prevPos = node->GetWorldPosition();
  const Vector3 vStart = critter->velocity;
  const float height = prevPos.y - waterLevel;
  const bool startOnWater = height < kBoatOnWaterHeight;
  const bool onGround = groundTime != 0.0f;
  const bool inAir = !startOnWater && !onGround;
  const float steerInput = inputEnabled ? input.steer : 0.0f;
  Vector3 v = vStart;
  float topSpeed = globals.fanboatTopSpeed;

  TaddoCam* camera = DrivingCamera();
  if (camera != nullptr) camera->speedScale = kBoatFollowDriving;

  // Boost and its field of view.
  if (boostTime > 0.0f) {
    boostTime -= dt;
    boostFovBlend = std::min(1.0f, boostFovBlend + dt);
    if (camera != nullptr) {
      camera->SetFieldOfView(globals.fanboatNormalFov +
                             (globals.fanboatBoostFov - globals.fanboatNormalFov) * boostFovBlend);
    }
    if (boostTime > 0.0f) {
      topSpeed *= globals.fanboatBoostFactor;
    } else {
      boostTime = 0.0f;
      if (camera != nullptr) camera->speedScale = kBoatFollowAfterBoost;
    }
  }

  // The yaw kick after a wall, fading as it runs out.
  spinTime = spinTime > 0.0f ? std::max(0.0f, spinTime - dt) : std::min(0.0f, spinTime + dt);
  if (spinTime != 0.0f && spinTotal != 0.0f) {
    const Quaternion q = BoatYaw(spinRate * (spinTime / spinTotal) * dt);
    if (tiltTime > 0.0f) {
      tiltTo = BoatTimes(tiltTo, q);
      tiltFrom = BoatTimes(tiltFrom, q);
    }
    boatHeading = BoatTimes(boatHeading, q);
  }

  // Re-levelling, faster the faster the boat goes.
  if (tiltTime > 0.0f) {
    const float speed = std::sqrt(critter->velocity.LengthSquared());
    const float speedShare = topSpeed > 0.0f ? speed / topSpeed : 0.0f;
    // At top speed a tiltTime of 0.5 runs out in about half a second; the 0.01 lets a boat at rest
    // level too, but in 50 seconds.
    tiltTime -= (speedShare + 0.01f) * dt;
    if (tiltTime <= 0.0f || !(tiltTotal > 0.0f)) {
      tiltTime = 0.0f;
      boatHeading = tiltTo;
    } else {
      boatHeading = BoatUnit(Quaternion::Slerp(tiltTo, tiltFrom, tiltTime / tiltTotal));
    }
  }

  // Drag, and the share of the speed that turns toward the facing.
  if (!inAir) {
    const float hs = std::sqrt(v.x * v.x + v.z * v.z);
    const float m = onGround && !lowFriction ? globals.fanboatDragMultiplierOnGround : globals.fanboatDragMultiplier;
    // A larger multiplier brakes less: at speed 4 with multiplier 2, d is 4 and a dt of 0.02
    // leaves 4 * 0.995 = 3.98. A slow boat has a small d, and once dt exceeds it the boat stops
    // dead instead of being pushed backwards.
    const float d = std::sqrt(hs) * m;
    if (dt > d) {
      v.x = 0.0f;
      v.z = 0.0f;
    } else {
      const float k = 1.0f - dt / d;
      const float s = k * hs;
      Vector3 u = node->GetForwardVector();
      u.y = 0.0f;
      u = u.LengthSquared() > 0.0f ? u.Normalized() : Vector3();
      const float keep = globals.fanboatMomentumKeep;
      // keep is the share of the old motion that survives; the rest of the speed is handed to the
      // facing, so a drifting boat gradually comes to move where it points.
      v.x = k * keep * v.x + u.x * (1.0f - keep) * s;
      v.z = k * keep * v.z + u.z * (1.0f - keep) * s;
    }
  }

  // Below the surface: upright again, and buoyancy that never overshoots.
  if (height < 0.0f && !onGround) {
    const Vector3 up = boatHeading.Rotate(kBoatUp);
    if (up.y < kBoatLevelCosine) {
      const float a = std::acos(std::clamp(up.y, -1.0f, 1.0f));
      const Vector3 axis = BoatHorizontalAxis(up);
      tiltTime = tiltTotal = std::sqrt(a) * globals.fanboatTiltAdjustTime;
      tiltFrom = boatHeading;
      Quaternion to = BoatTimes(Quaternion::FromAxisAngle(axis, a), boatHeading);
      // Clearing x and z leaves a pure yaw, so the target is exactly level whatever rounding the
      // turn left.
      to.x = 0.0f;
      to.z = 0.0f;
      tiltTo = BoatUnit(to);
    }
    const float depth = -height;
    v.y = std::max(v.y, -globals.fanboatJumpVelocity);
    v.y += dt * globals.fanboatBuoyancy;
    // Within 0.1 of the surface the rise is damped: at depth 0.05 the factor is 100 * 0.0025 =
    // 0.25. The cap after it limits one frame's rise to the depth itself, so at depth 0.02 and a
    // dt of 0.02 v.y is at most 1.
    if (v.y > 0.0f) v.y *= std::min(1.0f, 100.0f * depth * depth);
    if (dt > 0.0f && v.y * dt > depth) v.y = depth / dt;
  }

  // Rudder, bank and turn.
  const float steer = std::clamp(steerInput, -kBoatSteerLimit, kBoatSteerLimit);
  rudder = BoatApproach(rudder, steer, kBoatRudderRate * dt);
  if (boat != nullptr) {
    if (AnimationInstanceRef second = boat->GetSecondAnimation()) second->SetTime(rudderLength * 0.5f * (rudder + 1.0f));
  }
  if (startOnWater) bank = BoatApproach(bank, -steer * globals.fanboatBankFactor, globals.fanboatBankRate * dt);
  // Afloat or aground the boat keeps a frame of gravity as vertical speed even at rest:
  // there only its horizontal motion lets it turn.
  if (BoatHasMotion(inAir ? v : Vector3(v.x, 0.0f, v.z))) {
    const float rate = inAir ? globals.fanboatTurnRateInAir : globals.fanboatTurnRate;
    const Quaternion q = BoatYaw(rate * steer * dt);
    if (tiltTime > 0.0f) {
      tiltFrom = BoatUnit(BoatTimes(tiltFrom, q));
      tiltTo = BoatUnit(BoatTimes(tiltTo, q));
    }
    boatHeading = BoatUnit(BoatTimes(boatHeading, q));
  }
  Vector3 forward = boatHeading.Rotate(Vector3(0.0f, 0.0f, 1.0f));
  forward = forward.LengthSquared() > 0.0f ? forward.Normalized() : Vector3(0.0f, 0.0f, 1.0f);

  // Throttle: the fan races in the air.
  float t = inputEnabled ? std::max(0.0f, input.throttle) : 0.0f;
  if (boostTime > 0.0f) t *= globals.fanboatBoostFactor;
  if (inAir) t *= 2.0f;
  // The throttle climbs and falls by 2.5 a second, so reaching 1 takes 0.4 seconds. The throttle
  // state starts with the press, but idle waits until the throttle has run down, so easing off
  // partway does not switch the animation.
  if (t >= throttle) {
    if (t > 0.0f && state != kStateThrottle) {
      if (boat != nullptr) boat->BlendToAnimation(forwardClip, 1.0f, true, false);
      SetState(kStateThrottle);
    }
    throttle = std::min(t, throttle + kBoatThrottleRate * dt);
  } else {
    throttle -= kBoatThrottleRate * dt;
    if (throttle < t) {
      throttle = t;
      if (t == 0.0f && state != kStateIdle) {
        if (boat != nullptr) boat->BlendToAnimation(idleClip, 1.0f, true, false);
        SetState(kStateIdle);
      }
    }
  }
  if (boat != nullptr && boat->fanBlades != nullptr) boat->fanBlades->SetAnimationSpeed(throttle);
  if (idleSound != nullptr) idleSound->SetVolume(std::max(0.0f, 1.0f - throttle));
  if (moveSound != nullptr) {
    moveSound->SetVolume(std::min(1.0f, 3.0f * throttle));
    moveSound->SetPitch(throttle * 0.25f * (boostTime > 0.0f ? 2.5f : 1.0f) - 1.25f);
  }

  // Thrust, on water or ground; only the horizontal speed is limited.
  if (!inAir && std::fabs(t) >= kBoatTiny) {
    // Thrust follows the input t, not the ramped throttle that drives fan and sound. With
    // engineHeld the fan still spins up but pushes nothing.
    if (!engineHeld) v += forward * (t * globals.fanboatAcceleration * dt);
    const float h2 = v.x * v.x + v.z * v.z;
    // The limit applies only under throttle, so a boat that coasts out of a boost slows by drag
    // instead of being cut to topSpeed.
    if (h2 > topSpeed * topSpeed) {
      const float k = h2 > 0.0f ? topSpeed / std::sqrt(h2) : 0.0f;
      v.x *= k;
      v.z *= k;
    }
  }
  v.y -= g * dt;
  // Kept from before the sweeps, which may change v.y, so the landing test sees the real fall.
  const float fallSpeed = v.y;
  if (std::fabs(v.x) < kBoatTiny) v.x = 0.0f;
  if (std::fabs(v.z) < kBoatTiny) v.z = 0.0f;
  critter->velocity = v;

  MoveWithCollision(dt);
  const Vector3 vEnd = critter->velocity;
  Vector3 pos = node->GetWorldPosition();

  // Spray, drips and the splash of a landing.
  const bool onWater = IsOnWater();
  if (onWater) {
    if (boat != nullptr && boat->dripsEffect != nullptr) boat->dripsEffect->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
    if (boat != nullptr && boat->wakeEffect != nullptr) {
      if (state == kStateThrottle && throttle > 0.1f) {
        boat->wakeEffect->ResumeEmitting();
      } else {
        boat->wakeEffect->StopEmitting();
      }
    }
    const float gravity = globals.systemGravity;
    // A splash needs a frame that began above the water and a fall faster than a fifth of gravity,
    // which keeps small bobbing quiet. With gravity 10, a vertical speed of 4 gives volume 0.6.
    if (!startOnWater && fallSpeed < -0.2f * gravity) {
      const float volume = gravity != 0.0f ? std::min(1.0f, std::fabs(vEnd.y / gravity) * 1.5f) : 1.0f;
      Splash(Vector3(pos.x, waterLevel - 0.05f, pos.z), volume);
    }
  } else if (boat != nullptr) {
    if (boat->wakeEffect != nullptr) boat->wakeEffect->StopEmitting();
    if (boat->dripsEffect != nullptr) boat->dripsEffect->SetFlags(TorvaSceneNode::kFlagHidden, false, true);
  }
  // Floating cancels this frame's gravity.
  if (waterLevel > pos.y) {
    // Gravity took g * dt off v.y above, and so g * dt * dt off the height of a free move; this
    // returns it, or gravity would push the boat below the place buoyancy gave it.
    pos.y += g * dt * dt;
    node->SetWorldPosition(pos);
  }

  // The wake: one cross-section a frame while the boat moves on without reversing.
  if (onWater && wake == nullptr) {
    // The first frame only creates the wake; cross-sections start on the next. Stopping, turning
    // back or leaving the water finishes this wake and drops the pointer, and a fresh one starts
    // on a later frame afloat.
    wake = new FanBoatWake();
    TorvaEngine* engine = TorvaEngine::Instance();
    if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->AddNode(wake, 0);
  } else if (wake != nullptr) {
    const Vector3 d(pos.x - prevPos.x, 0.0f, pos.z - prevPos.z);
    if (onWater && vStart.Dot(vEnd) > 0.0f && (std::fabs(d.x) > kBoatOnWaterHeight || std::fabs(d.z) > kBoatOnWaterHeight)) {
      wake->AddSegmentWithStep(Vector3(pos.x, waterLevel, pos.z), d, dt);
    } else {
      wake->finished = true;
      wake = nullptr;
    }
  }

  // The bank goes on the node only; stored in boatHeading it would add up frame after frame.
  node->SetRotation(BoatTimes(boatHeading, Quaternion::FromEulerAngles(0.0f, 0.0f, bank)));
  if (Critter* hero = GetCritterManagerInterface().GetHero()) hero->SetWorldPosition(node->GetWorldPosition());
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->TestObject(node, prevPos, node->GetWorldPosition(), false);
  }
}

void FanBoatMain::Splash(const Vector3& at, float volume) {
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) particles->SpawnEffectAt("fanboatSplash", at);
  if (SoundNode* sound = CreateSoundNode("fanbtsplash", SoundFlags::kOneShot, GetNode(), true)) {
    sound->SetVolume(volume);
    sound->Play();
  }
}

void FanBoatMain::PlayBump(int32_t collisionFlags) {
  bumps.SetSurface(collisionFlags);
  bumps.PlayStep(GetNode());
}

// Spends the frame's time on at most kMaxSweeps sweeps: each moves to the first contact, changes
// the velocity there and leaves the remaining time to the next. Afterwards it settles the boat on
// the ground and, after a landing, starts a tilt that Drive plays out. Drive also reads
// groundTime, lowFriction and the wall kick on later frames.
void FanBoatMain::MoveWithCollision(float dt) {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const Globals& globals = GetGlobals();
  const float r = critter->GetRadius();
  const float lift = 0.5f * r + 0.05f;
  const float floorCos = std::cos(critter->slopeLimit);
  const Vector3 raise(0.0f, lift, 0.0f);
  Vector3 pos = critter->GetWorldPosition();
  Vector3 v = critter->velocity;
  Vector3 w = v;
  const float startSpeed = std::sqrt(v.LengthSquared());
  float T = dt;
  landedThisFrame = false;

  bumpTime += dt;
  // groundTime holds contact for 0.2 seconds after the last touch, about 12 frames at 60 a second,
  // so small hops do not count as flight. It ends at exactly 0 because the tests for ground
  // compare with 0.
  if (groundTime == 0.0f) {
    lowFriction = false;
    airborne = true;
  } else {
    groundTime -= dt;
    if (groundTime <= 0.0f) {
      groundTime = 0.0f;
      airborne = true;
    }
  }
  const auto bumpRule = [&](TorvaSceneNode* hitNode, int32_t flags) {
    // A bump sounds only for a fresh contact: after flight, not within 0.3 seconds, and not on the
    // node bumped last. The timer restarts on silent contacts too, so scraping along a wall stays
    // quiet.
    if (airborne && bumpTime > kBoatBumpInterval && hitNode != lastBumpNode) PlayBump(flags);
    airborne = false;
    lastBumpNode = hitNode;
    bumpTime = 0.0f;
  };

  bool bounced = false;
  for (int32_t sweep = 0; sweep < kMaxSweeps; ++sweep) {
    if (std::fabs(T) < kBoatTiny || bounced) break;
    if (!BoatHasMotion(w)) {
      v = Vector3();
      break;
    }
    const Vector3 start = pos;
    const Vector3 end = pos + w * T;
    RefHandle<CollisionHit> hit;
    Collide(hit, start + raise, end + raise, r, critter, 0);
    if (!hit->IsHit()) {
      if (lastBumpNode != nullptr && bumpTime > kBoatForgetBumpTime) lastBumpNode = nullptr;
      pos = end;
      break;
    }
    TorvaSceneNode* hitNode = hit->node;
    TorvaSceneNode* previousHit = lastHitNode;
    const auto flags = static_cast<int32_t>(hit->flags);
    if (hitNode != nullptr) {
      lastHitNode = hitNode;
      if (TorvaScript* script = hitNode->GetScript()) script->OnCollidedBy(0, critter, hit.Get());
      const std::string& name = hitNode->GetName();
      if (name.size() >= 14 && ToLower(name.substr(0, 14)) == "branchfloating") {
        // The boat pushes through a floating branch, slowed.
        const float k = globals.fanboatDragMultiplierOnStick * 60.0f * T;
        v = Vector3(w.x * k, w.y, w.z * k);
        if (hitNode != previousHit) {
          PlayBump(flags);
          bumpTime = 0.0f;
        }
        critter->SetWorldPosition(end);
        critter->velocity = v;
        return;
      }
      if (ToLower(name) == "racingopponent") {
        const auto* opponent = dynamic_cast<const CollidableNode*>(hitNode);
        Vector3 n(hit->plane.x, 0.0f, hit->plane.z);
        // A boat under way bounces the fan boat off; a still one is just a surface.
        if (opponent != nullptr && opponent->IsMovingPlatform() && BoatHasMotion(n)) {
          n = n.Normalized();
          const Vector3 m = T > 0.0f ? hit->displacement * (1.0f / T) : Vector3();
          // Mirrors the speed relative to the other boat: with n along +X, w.x = -4 and m.x = 1
          // the result is 6, so closing at 5 becomes parting at 5. bounced then protects this
          // velocity from the floor and wall cases and ends the sweeps.
          w += n * (2.0f * n.Dot(m - w));
          bounced = true;
        }
      }
    }
    const float f = hit->fraction;
    pos = start * (1.0f - f) + end * f;
    T *= 1.0f - f;
    const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
    Vector3 w2;
    if (n.y > floorCos) {
      w2 = w - n * n.Dot(w);
      // A floor deeper than 0.05 under the water does not count as ground, so Drive treats the
      // boat as afloat and buoyancy keeps working.
      if (pos.y > waterLevel - 0.05f) {
        groundTime = kBoatGroundContactTime;
        groundNormal = n;
        landedThisFrame = true;
        lowFriction = (hit->flags & 0x800u) != 0;
        bumpRule(hitNode, flags);
      } else if (w2.y < 0.0f && waterLevel > pos.y) {
        w2.y = 0.0f;
      }
    } else {
      bumpRule(hitNode, flags);
      // Taking off n.Dot(w) once would slide along the wall; the coefficient adds a rebound.
      // Moving into the wall at 4 with a coefficient of 0.5 leaves 2 away from it.
      w2 = w - n * ((1.0f + globals.fanboatWallBounceCoeff) * n.Dot(w));
      // A wall never throws the boat up.
      if (w2.y > w.y && w2.y > 0.0f) {
        w2.y = w.y;
      } else if (w2.y < 0.0f && waterLevel > pos.y) {
        w2.y = 0.0f;
      }
      const Vector3 contact = pos + raise;
      RefHandle<CollisionHit> probe;
      // A thin probe from the contact centre toward the wall measures the gap: for r = 1, a hit at
      // 0.9 means 0.1 too close, which is how far pos is pushed out below.
      Collide(probe, contact, contact - n * r, 0.001f, critter, 0);
      const float facing = critter->GetForwardVector().Dot(n);
      if (facing < 0.0f) {
        throttle *= -facing;
        Vector3 flat(n.x, 0.0f, n.z);
        if (BoatHasMotion(flat)) {
          flat = flat.Normalized();
          // The sign of s says to which side of the boat the wall's normal points, and so which
          // way to yaw. Strength is full from speed 4; at speed 2 both the time and the rate of
          // the kick are halved.
          const float s = critter->GetWorldRotation().Rotate(Vector3(1.0f, 0.0f, 0.0f)).Dot(flat);
          const float strength = std::min(1.0f, startSpeed * 0.25f);
          spinTime = spinTotal = strength * globals.fanboatWallRecoverTime;
          spinRate = strength * globals.fanboatWallRecoverRate;
          if (s < 0.0f) spinTime = -spinTime;
          if (probe->IsHit()) pos += flat * ((1.0f - probe->fraction) * r);
        }
      }
    }
    if (!bounced) w = w2;
    w *= kBoatSweepKeep;
    v = w;
  }

  // Settle onto the ground below.
  RefHandle<CollisionHit> ground;
  // The probe starts half a radius above pos and ends at pos, so settling can lift the boat out of
  // the ground but not drop it.
  const Vector3 probeTop = pos + Vector3(0.0f, 0.5f * r, 0.0f);
  Collide(ground, probeTop, pos, 0.01f, critter, 0);
  if (ground->IsHit()) {
    pos = probeTop + (pos - probeTop) * ground->fraction;
    if (ground->plane.y > floorCos) groundNormal = Vector3(ground->plane.x, ground->plane.y, ground->plane.z);
  }

  // Tilt to lie on the surface it landed on.
  if (landedThisFrame) {
    const Vector3 up = boatHeading.Rotate(kBoatUp);
    const float c = std::clamp(groundNormal.Dot(up), -1.0f, 1.0f);
    if (c < kBoatLevelCosine) {
      const float a = std::acos(c);
      Vector3 axis = up.Cross(groundNormal);
      axis = axis.LengthSquared() > 1e-12f ? axis.Normalized() : BoatHorizontalAxis(up);
      tiltTime = tiltTotal = std::sqrt(a) * globals.fanboatTiltAdjustTime;
      tiltFrom = boatHeading;
      tiltTo = BoatUnit(BoatTimes(Quaternion::FromAxisAngle(axis, a), boatHeading));
    }
  }
  critter->SetWorldPosition(pos);
  critter->velocity = v;
}

// Only sounds a bump against a model with collision parts and leaves the velocity alone; surfaces
// flat enough to be floor are ignored. Resetting bumpTime and airborne stops the sweeps from
// sounding the same contact again.
void FanBoatMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* hit) {
  const Critter* critter = GetCritter();
  auto* model = dynamic_cast<GatorNode*>(other);
  if (critter == nullptr || hit == nullptr || model == nullptr || !model->HasCollisionParts()) return;
  if (hit->plane.y > std::cos(critter->slopeLimit)) return;
  const Vector3 v = critter->velocity;
  if (airborne && std::sqrt(v.x * v.x + v.z * v.z) > 0.5f && bumpTime > kBoatBumpInterval) {
    PlayBump(static_cast<int32_t>(hit->flags));
    bumpTime = 0.0f;
    airborne = false;
  }
}
