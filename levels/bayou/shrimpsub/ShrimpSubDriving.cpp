// The shrimp sub's frame: the driving under the water, its sweeps against the world, the
// surface it never leaves, the glide home to a dock and the engine dying away after.

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/TaddoGameOptions.h"
#include "levels/bayou/shrimpsub/ShrimpSubMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/effects/HeatShimmer.h"
#include "render/models/GatorModel.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/RegionManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"

namespace {

constexpr float kSubTiny = 1e-9f;
// The multiple of the speed into a surface that a hit takes away. Above 1 it throws the sub back:
// going in at 10, it loses 12 and comes out at 2.
constexpr float kSubBounce = 1.2f;
constexpr float kSubPushOutRadius = 0.001f;
// Bounds on the cosine between the wall's normal and the reversed motion. Below 0.7 the sub comes
// in more than about 45 degrees away from head-on.
constexpr float kSubGrazeMin = 0.001f;
constexpr float kSubGrazeMax = 0.7f;
constexpr float kSubBubblesMinShare = 0.2f;
// Equal to the idle loop's pitch at zero throttle, so an engine left idling dies almost at once
// when parked.
constexpr float kSubEngineDeadPitch = -2.0f;
const Vector3 kSubAhead(0.0f, 0.0f, 1.0f);

Quaternion SubTimes(Quaternion a, const Quaternion& b) {
  a.Multiply(b);
  return a;
}

// Toward the target: at the full rate far from it, slower near it, never below 1 % of it.
float SubEase(float current, float target, float rate, float dt) {
  const float gap = target - current;
  // A gap of 0.5 or more gives the full rate, 0.1 gives 4 % of it and 0.05 or less gives 1 %. The
  // floor lets the value arrive instead of creeping for ever.
  const float k = std::clamp(4.0f * gap * gap, 0.01f, 1.0f);
  // The limit at the target stops a long frame from overshooting and swinging about it.
  if (current < target) return std::min(target, current + k * rate * dt);
  if (current > target) return std::max(target, current - k * rate * dt);
  return current;
}

bool SubHasMotion(const Vector3& v) {
  return std::fabs(v.x) >= kSubTiny || std::fabs(v.y) >= kSubTiny || std::fabs(v.z) >= kSubTiny;
}

// The share of the top speed; none when the top speed is 0 (the tuning allows it).
float SubShare(float value, float speedMax) { return speedMax > 0.0f ? value / speedMax : 0.0f; }

TaddoCam* SubCamera() {
  CameraManager* cameras = GetCameraManager();
  return cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("TADDOCAM")) : nullptr;
}

// The bone's place in the model's frame; false without the bone.
bool SubBoneOffset(const GatorNode* model, int32_t bone, Vector3& out) {
  Matrix4 m;
  if (model == nullptr || !model->GetBoneMatrix(m, bone)) return false;
  out = Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
  return true;
}

}  // namespace

// Without an active device the result is a default SubInput. The trigger's 0 to 255 becomes a
// throttle of 0 to 1; on keyboard and mouse the hover key overrides it with full throttle.
SubInput ShrimpSubMain::ReadInput(const InputManager* input) {
  SubInput in;
  const InputDevice* device = input != nullptr ? input->GetActiveDevice() : nullptr;
  if (device == nullptr) return in;
  device->GetLeftStick(in.x, in.y);
  in.throttle = static_cast<float>(device->current.rightTrigger) / 255.0f;
  if (device->IsKeyboardMouse()) {
    ApplyMovementKeys(*input, in.x, in.y);
    if (input->KeyIsHeld(GetGameOptions().keyHover)) in.throttle = 1.0f;
  }
  in.x = std::clamp(in.x, -1.0f, 1.0f);
  in.y = std::clamp(in.y, -1.0f, 1.0f);
  return in;
}

void ShrimpSubMain::Update() {
  TorvaEngine* engine = TorvaEngine::Instance();
  Step(ReadInput(engine != nullptr ? engine->GetInputManager() : nullptr), GatorNode::GetClock().GetStep());
}

void ShrimpSubMain::Step(const SubInput& input, float dt) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  // Taken before the sub moves, so that CarryHero can test the regions along this frame's whole
  // path.
  const Vector3 start = node->GetWorldPosition();
  switch (state) {
    case kStateDriving:
    case kStateDamaged: {
      const Taddo* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
      // While something else has taken the hero's control, the sub gets a default input in place
      // of the player's. It is still driven, so it goes on moving and colliding.
      Drive(hero == nullptr || hero->controlEnabled ? input : SubInput(), dt);
      break;
    }
    // Parked and gliding return early: the hero has left a parked sub, and Glide places him
    // itself.
    case kStateParked:
      FadeEngine(dt);
      return;
    case kStateGliding:
      Glide(dt);
      return;
    default:
      break;
  }
  // Relies on the numeric order of the states; a new state placed inside this range would carry
  // the hero too.
  if (state >= kStateIdle && state <= kStateDestroyed) CarryHero(start);
}

// Rebuilds the rotation from heading, pitch and bank, brings the speed towards the throttle's
// target and hands the motion to Move. The sounds, animation, shimmer and bubbles then follow the
// new speed. Move may lower the speed on a glancing hit, so the effects after it already show the
// loss.
void ShrimpSubMain::Drive(const SubInput& input, float dt) {
  TorvaSceneNode* node = GetNode();
  Critter* critter = GetCritter();
  if (node == nullptr || critter == nullptr) return;
  const Globals& g = GetGlobals();
  const float x = std::clamp(input.x, -1.0f, 1.0f);
  const float y = std::clamp(input.y, -1.0f, 1.0f);
  const float throttle = input.throttle;

  // From -2 at no throttle to -1 at full throttle.
  if (idleSound != nullptr) idleSound->SetPitch(throttle - 2.0f);

  const Vector3 f = node->GetRotation()->Rotate(kSubAhead);
  // Nose up is a negative pitch, hence the sign. The clamp keeps rounding in the rotated vector
  // from pushing asin outside its domain.
  float pitch = -std::asin(std::clamp(f.y, -1.0f, 1.0f));
  // Only the level part of the heading is kept; pitch and bank are put back below, so roll does
  // not leak into the heading.
  Vector3 h(f.x, 0.0f, f.z);

  // Turning away from a wall it grazed; the pitch holds while that runs.
  if (recoverTimer > 0.0f) {
    recoverTimer = std::max(0.0f, recoverTimer - dt);
    if (recoverTimer > 0.0f) h = Quaternion::FromAxisAngle(recoverAxis, recoverRate * dt).Rotate(h);
  } else {
    pitch = SubEase(pitch, y * g.shrimpsubPitchMax, g.shrimpsubPitchRate, dt);
  }
  // Nose up near the surface: at down to half the pitch within a quarter below it.
  if (pitch < 0.0f) pitch *= std::clamp((waterLevel - node->GetWorldPosition().y) * 4.0f, 0.5f, 1.0f);
  // The bank is kept in its own member, as the heading read back from the node cannot tell it. It
  // leans against the sign of the stick.
  bank = SubEase(bank, -x * g.shrimpsubBankMax, g.shrimpsubBankRate, dt);

  // With the nose straight up or down no level heading is left, so a fixed one stands in for a
  // zero direction.
  if (h.LengthSquared() < 1e-12f) h = kSubAhead;
  Quaternion rotation = Quaternion::FromDirection(h);
  // Quaternion products depend on their order: heading and turn come first, then pitch, then bank.
  // Swapping them would mix the bank into the turn.
  rotation = SubTimes(rotation, Quaternion::FromEulerAngles(0.0f, x * dt * g.shrimpsubTurnRate, 0.0f));
  rotation = SubTimes(rotation, Quaternion::FromEulerAngles(pitch, 0.0f, 0.0f));
  rotation = SubTimes(rotation, Quaternion::FromEulerAngles(0.0f, 0.0f, bank));
  node->SetRotation(rotation);

  const float target = throttle * g.shrimpsubSpeedMax;
  // Gaining and losing speed have separate rates, and both stop exactly at the target. Releasing
  // the throttle lets the sub coast down at the drift rate.
  if (speed < target) {
    speed = std::min(target, speed + g.shrimpsubAccel * dt);
  } else if (speed > target) {
    speed = std::max(target, speed - g.shrimpsubDrift * dt);
  }
  if (speed > 0.0f) {
    critter->velocity = rotation.Rotate(kSubAhead) * speed;
    Move(dt);
  }
  // Full volume is reached at a speed of 2.
  if (motorSound != nullptr) motorSound->SetVolume(std::min(1.0f, speed * 0.5f));

  const float s = SubShare(speed, g.shrimpsubSpeedMax);
  // Runs from 0.25 at rest to 2.25 at top speed. The damage clip is left alone, since its end is
  // what returns the sub to driving.
  if (state == kStateDriving) critter->SetAnimationSpeed(s * 2.0f + 0.25f);
  // Runs from 0.01 to 1, so the shimmer's extent never shrinks to nothing at rest.
  const float v = s * 0.99f + 0.01f;
  if (shimmer != nullptr) shimmer->SetExtent(Vector3(v, v, v));

  // The camera crossing the surface.
  if (TaddoCam* camera = SubCamera()) {
    const bool under = waterLevel > camera->GetWorldPosition().y;
    // Acts only in the frame the camera crosses. The camera decides, not the sub, because the
    // sounds and effects belong to what the player sees and hears.
    if (under && !cameraUnderwater) {
      BeneathSetUp();
    } else if (!under && cameraUnderwater) {
      Vector3 hatch;
      const int32_t hatchBone = critter->GetModel() ? critter->GetModel()->FindBone("hatch") : -1;
      if (SubBoneOffset(critter, hatchBone, hatch)) {
        if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
          // The bone's offset is in the model's frame, so it is turned by the sub's rotation
          // before its position is added.
          particles->SpawnEffectAt("subBreach", node->GetWorldRotation().Rotate(hatch) + node->GetWorldPosition());
        }
      }
      AboveWaterSetUp();
    }
    cameraUnderwater = under;
  }
  if (bubbles != nullptr) {
    if (s >= kSubBubblesMinShare) {
      bubbles->ResumeEmitting();
    } else {
      bubbles->StopEmitting();
    }
  }
}

// Spends the frame's time in passes: sweep, stop at the hit, bounce, then go on with the time
// left. The pass limit ends the loop in a corner where each bounce meets another wall, and drops
// the remaining time.
void ShrimpSubMain::Move(float dt) {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const Globals& g = GetGlobals();
  const float r = critter->GetRadius();
  float t = dt;
  Vector3 p = critter->GetWorldPosition();
  Vector3 v = critter->velocity;
  for (int32_t pass = 0; pass < kMaxMovePasses; ++pass) {
    if (std::fabs(t) < kSubTiny) break;
    if (!SubHasMotion(v)) {
      // Clears remnants too small to sweep, so they are not stored as the sub's velocity.
      v = Vector3();
      break;
    }
    RefHandle<CollisionHit> hit = CollisionHit::Acquire();
    Collide(hit, p, p + v * t, r, critter, 0);
    if (!hit->IsHit()) {
      p = p + v * t;
      break;
    }
    const float d = hit->fraction;
    p = p + v * (t * d);
    // With 0.02 s left and a hit a quarter of the way, 0.005 s is spent and 0.015 s goes to the
    // next pass.
    t *= 1.0f - d;
    const Vector3 n(hit->plane.x, hit->plane.y, hit->plane.z);
    const Vector3 bounced = v - n * (kSubBounce * n.Dot(v));
    // A glancing hit on a wall turns the sub away from it; a head-on one only holds it.
    if (std::fabs(n.x) >= kSubTiny || std::fabs(n.z) >= kSubTiny) {
      // Flattened so that a sloping wall is judged by its horizontal facing; floors and ceilings
      // never get here.
      const Vector3 gn = Vector3(n.x, 0.0f, n.z).Normalized();
      const float vLength = std::sqrt(v.LengthSquared());
      const float w = vLength > 0.0f ? gn.Dot(v * (-1.0f / vLength)) : 0.0f;
      if (w > kSubGrazeMin && w < kSubGrazeMax) {
        const float left = std::sqrt(bounced.LengthSquared());
        // Drive sets the velocity anew from this member each frame, so storing the reduced speed
        // here is what makes the loss last.
        speed = left;
        const Vector3 axis = bounced.Cross(gn);
        // Along the wall's normal the turn has no axis: no turn then.
        if (axis.LengthSquared() > 1e-12f) {
          // Rate and time both shrink with the speed: at half the top speed the sub turns at half
          // the rate for half the time, about a quarter of the full turn.
          recoverRate = g.shrimpsubRecoverTurnRate * SubShare(left, g.shrimpsubSpeedMax);
          recoverAxis = axis.Normalized();
          recoverTimer = g.shrimpsubRecoverTurnTime * SubShare(left, g.shrimpsubSpeedMax);
        }
      }
    }
    RefHandle<CollisionHit> out = CollisionHit::Acquire();
    // A thin probe from the centre towards the surface, one radius long, finds whether the sub
    // sits closer than its radius.
    Collide(out, p, p - n * r, kSubPushOutRadius, critter, 0);
    // A probe stopped at 0.6 of its length moves the sub out by the missing 0.4 of a radius, so
    // the next sweep does not start inside the wall.
    if (out->IsHit()) p = p + n * ((1.0f - out->fraction) * r);
    v = bounced;
  }
  // The sub never leaves the water; diving again splashes once.
  if (p.y >= waterLevel) {
    p.y = waterLevel;
    splashPlayed = false;
  } else if (!splashPlayed) {
    splashPlayed = true;
    PlaySplash();
  }
  critter->SetWorldPosition(p);
  critter->velocity = v;
}

void ShrimpSubMain::PlaySplash() { PlaySound("subsplash", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f); }

// Swaps the motor loop for the underwater one, hangs fresh bubbles on the tail and shows the
// shimmer. The loop is swapped only if one is running; SetState starts the first.
void ShrimpSubMain::BeneathSetUp() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (motorSound != nullptr) {
    motorSound->Destroy();
    motorSound = CreateSoundNode("subbeneath", SoundFlags::kLoop | SoundFlags::kStart, node, true);
  }
  // The old effect must be let go first, as the pointer is about to be overwritten.
  DropBubbles();
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    bubbles = particles->CreateEffect("", "subBubbles", true);
    if (bubbles != nullptr) {
      node->AddChild(bubbles);
      bubbles->SetBoneIndex(tailEndBone);
    }
  }
  if (shimmer != nullptr) shimmer->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
}

void ShrimpSubMain::AboveWaterSetUp() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  if (motorSound != nullptr) {
    motorSound->Destroy();
    // Created without the start flag, so it can be silenced before it plays. Drive raises the
    // volume with the speed from its next frame on.
    motorSound = CreateSoundNode("subsurface", SoundFlags::kLoop, node, true);
    if (motorSound != nullptr) {
      motorSound->SetVolume(0.0f);
      motorSound->Play();
    }
  }
  DropBubbles();
  if (shimmer != nullptr) shimmer->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

// Keeps the hidden hero at the sub's place, with its rotation and velocity, so that code looking
// for him finds him where the sub is.
void ShrimpSubMain::CarryHero(const Vector3& start) {
  Critter* critter = GetCritter();
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (critter == nullptr || hero == nullptr) return;
  hero->SetWorldPosition(critter->GetWorldPosition());
  hero->SetRotation(*critter->GetRotation());
  hero->velocity = critter->velocity;
  Vector3 tail;
  // The shimmer is a child of the sub, so the bone's offset in the model's frame serves as its
  // position and follows the animated tail.
  if (shimmer != nullptr && SubBoneOffset(critter, tailEndBone, tail)) shimmer->SetPosition(tail);
  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    // The sub too: the dock prompts and the hint regions answer the vehicle, not him.
    regions->TestObject(critter, start, critter->GetWorldPosition(), false);
    regions->TestObject(hero, start, hero->GetWorldPosition(), false);
  }
}

void ShrimpSubMain::FadeEngine(float dt) {
  // The pitch falls by 1 a second, so an engine parked at -1 takes a second to die. Without an
  // idle sound the value starts below the limit, which ends the fade at once and keeps the last
  // line from using a null pointer.
  const float pitch = idleSound != nullptr ? idleSound->GetPitch() - dt : kSubEngineDeadPitch - 1.0f;
  if (pitch < kSubEngineDeadPitch) {
    // Ends the per-frame work of a parked sub; TakeHero turns it on again.
    DisableUpdate();
    if (idleSound != nullptr) idleSound->Destroy();
    idleSound = nullptr;
    DestroyMotor();
    return;
  }
  idleSound->SetPitch(pitch);
}

void ShrimpSubMain::Glide(float dt) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  // Covers a share of the remaining way, so the glide slows as it nears the dock. At 0.02 s a
  // frame the blend goes 0.04, then 0.078, and passes 0.95 after about a second and a half.
  exitBlend += (1.0f - exitBlend) * dt * 2.0f;
  // The blend only approaches 1, so the glide is cut off here and FinishDockReturn sets the exact
  // end pose.
  if (exitBlend > 0.95f) {
    FinishDockReturn();
    return;
  }
  const Quaternion r = Quaternion::Slerp(exitFromRotation, exitToRotation, exitBlend);
  node->SetRotation(r);
  node->SetWorldPosition(exitFromPosition + (exitToPosition - exitFromPosition) * exitBlend);
  if (Critter* hero = GetCritterManagerInterface().GetHero()) {
    hero->SetRotation(r);
    hero->SetPosition(*node->GetPosition());
  }
}
