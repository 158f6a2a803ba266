// CritterMain::UpdateSteering: where a wandering, patrolling or chasing critter heads
// this frame, how far it turns towards that and how fast it walks.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/HeroInterface.h"
#include "foundation/CoreSystem.h"
#include "foundation/math/MathFunctions.h"
#include "objects/CritterMain.h"
#include "objects/CritterManagerInterface.h"
#include "world/CollisionQueries.h"

namespace {

// After a head-on bounce or a ledge, a chasing critter keeps its new heading this long before it
// aims at the target again.
constexpr float kHeadOnHoldSeconds = 2.0f;
// The same cap the collision move puts on the slope: past it the look-ahead would start
// far above the critter.
constexpr float kSteeringMaxSlope = 85.0f * std::numbers::pi_v<float> / 180.0f;
constexpr uint32_t kLedgeMarked = 0x200;
constexpr uint32_t kSteeringKillSurface = 0x400;

bool Tiny(const Vector3& v) { return std::fabs(v.x) < 1e-9f && std::fabs(v.y) < 1e-9f && std::fabs(v.z) < 1e-9f; }

// Horizontal part, normalised; zero stays zero.
Vector3 FlatNormalised(Vector3 v) {
  v.y = 0.0f;
  const float lengthSquared = v.LengthSquared();
  if (lengthSquared > 0.0f) v *= ReciprocalSqrtFast(lengthSquared);
  return v;
}

// A walkable, survivable floor under a probe.
bool SafeGround(const CollisionHit& hit, float cosLimit) {
  return hit.IsHit() && (hit.flags & kSteeringKillSurface) == 0 && hit.plane.y >= cosLimit;
}

}  // namespace

// Order matters: the mode picks a heading, the leash and the obstacle probe may replace it, then
// the critter turns and walks. While turning is set, a wandering or chasing critter keeps the
// heading it was given until it faces it, so the checks don't pick another each frame. The
// velocity is written last, over anything a message handler put there.
void CritterMain::UpdateSteering() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const GatorNodeClock& clock = GatorNode::GetClock();
  const float dt = clock.GetStep();
  const float now = clock.GetGameTime();
  const Vector3 pos = critter->GetWorldPosition();
  const float radius = critter->GetRadius();
  const float height = critter->GetHeight();
  const float limit = std::clamp(critter->slopeLimit, 0.0f, kSteeringMaxSlope);
  const float cosLimit = std::cos(limit);
  const float vy = critter->velocity.y;

  // Zero means no hold, so once a lapsed one is cleared the chase below may aim at the target
  // again in this same frame.
  if (turnTimerStart > 0.0f && now - turnTimerStart > kHeadOnHoldSeconds) turnTimerStart = 0.0f;
  Vector3 velocity(0.0f, vy, 0.0f);
  if (patrolRadius > leashRadius) leashRadius = patrolRadius;

  if (Tiny(heading)) heading = critter->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  if (heading.y != 0.0f) heading = FlatNormalised(heading);

  bool stay = false;
  if (mode == kModeChase && !turning) {
    CritterManagerInterface& manager = GetCritterManagerInterface();
    Critter* target = nullptr;
    if (chaseTargetName.empty()) {
      Critter* hero = manager.GetHero();
      // A hero who can't be damaged counts as no target, which ends the chase below with
      // kMessageTargetLost.
      if (hero != nullptr && CoreServices::GetHero().CanBeDamaged()) target = hero;
    } else {
      target = manager.FindCritter(chaseTargetName);
    }
    if (target != nullptr && CanChaseTo(target->GetWorldPosition())) {
      if (turnTimerStart == 0.0f) {
        const Vector3 at = target->GetWorldPosition();
        const Vector3 d(at.x - pos.x, 0.0f, at.z - pos.z);
        const float dist = std::sqrt(d.LengthSquared());
        if (dist >= 1e-9f) heading = d * (1.0f / dist);
        const float reach = critter->GetScale()->x * radius;
        // The cosine between facing and target. With a reach of 1, a target 0.8 away at 0.9 keeps
        // the critter on the spot; one 1.5 away does so only when it is behind (below 0), and from
        // 2 on the critter walks while it turns.
        const float ahead = critter->GetForwardVector().Dot(heading);
        // Close by but not facing it: turn on the spot rather than walk round it.
        stay = (dist <= reach && ahead < 0.95f) || (dist > reach && ahead < 0.0f && dist < 2.0f * reach);
      }
    } else {
      // Cleared before the message, so a mode the handler sets stands and is used by the checks
      // below.
      mode = kModeNone;
      HandleMessage(this, kMessageTargetLost, 0);
    }
  } else if (mode == kModeGoTo) {
    const Vector3 d(targetPoint.x - pos.x, 0.0f, targetPoint.z - pos.z);
    const float dist = std::sqrt(d.LengthSquared());
    // Arrival means being nearer than one frame's walk: at speed 3 and a step of 0.02, under 0.06.
    // A smaller fixed distance could be stepped over.
    if (dist < speed * dt) {
      HandleMessage(this, kMessageArrived, 0);
      // After the message: a new trip the handler starts waits for the next frame.
      mode = kModeNone;
    }
    if (dist > 0.0f) heading = d * (1.0f / dist);
  }

  const Vector3 facing = critter->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  if (heading.Dot(facing) > 0.99f) turning = false;

  if ((mode == kModeWander && !IsInPatrolArea(pos)) || (mode == kModeChase && !CanChaseTo(pos))) {
    if (!turning) {
      heading = FlatNormalised(home - pos);
      turning = true;
      // A chase that reaches its leash becomes a wander before the message, so the handler can
      // still choose another mode.
      if (mode == kModeChase) {
        mode = kModeWander;
        HandleMessage(this, kMessageLeashReached, 0);
      }
    }
  }

  if (!turning && (mode == kModeWander || mode == kModeChase)) {
    // Raised so that walkable slopes don't block the probe: with radius 1 and a 45 degree limit it
    // starts 1.5 up, its underside at 1, which is as high as such a slope rises over the probe's
    // length.
    const Vector3 start = pos + Vector3(0.0f, 0.5f * radius + radius * std::tan(limit), 0.0f);
    const Vector3 end = start + critter->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f)) * radius;
    RefHandle<CollisionHit> hit;
    Collide(hit, start, end, 0.5f * radius, critter, kCollideAllTriangles);
    const Vector3 n = hit->Normal();
    if (hit->IsHit() && std::fabs(n.y) < cosLimit && n.y * vy < 0.0f) {
      const float h = heading.Dot(n);
      // Mirrors the heading in the surface: (0, 0, 1) against a normal of (0.6, 0, -0.8) gives h =
      // -0.8 and (0.96, 0, -0.28). As h is under -0.7, a chase also starts its hold, or it would
      // soon aim back at the wall. A vertical part left by a sloping normal is flattened next
      // frame.
      heading = heading - n * (2.0f * h);
      const float lengthSquared = heading.LengthSquared();
      if (lengthSquared > 0.0f) heading *= ReciprocalSqrtFast(lengthSquared);
      turning = true;
      if (mode == kModeChase && h < -0.7f) turnTimerStart = now;
    }
  }

  // The turn, at most turnRate x dt, towards the side the heading lies on.
  const Vector3 flatFacing = FlatNormalised(facing);
  // Rounding can push the dot product past 1, where acos gives NaN.
  const float angle = std::acos(std::clamp(heading.Dot(flatFacing), -1.0f, 1.0f));
  float step = std::min(angle, turnRate * dt);
  if (heading.Dot(critter->GetRotation()->Rotate(Vector3(1.0f, 0.0f, 0.0f))) < 0.0f) step = -step;
  Quaternion turned = Quaternion::FromEulerAngles(0.0f, step, 0.0f);
  turned.Multiply(critter->GetWorldRotation());
  // Rounding leaves a trace of tilt that would grow frame by frame.
  const auto dust = [](float& c) {
    if (c == 0.0f || std::fabs(c) >= 1e-9f) return false;
    c = 0.0f;
    return true;
  };
  const bool cleanedX = dust(turned.x);
  // x was cleaned beforehand and z is tested first, so the short circuit skips neither; the length
  // is restored only after a change.
  if (dust(turned.z) || cleanedX) {
    const float norm = std::sqrt(turned.Dot(turned));
    if (norm > 0.0f) turned = Quaternion(turned.x / norm, turned.y / norm, turned.z / norm, turned.w / norm);
  }
  critter->SetRotation(turned);

  // Walks along the facing from before this frame's turn, not along the heading, so the path
  // curves round towards the goal.
  if (!stay) velocity = Vector3(speed * flatFacing.x, vy, speed * flatFacing.z);

  if (ledgeCheck) {
    const Vector3 probeStart = pos + Vector3(0.0f, height * 0.5f, 0.0f);
    const Vector3 down(0.0f, -height, 0.0f);
    RefHandle<CollisionHit> ground;
    Collide(ground, probeStart, probeStart + down, 0.01f, critter, kCollideAllTriangles);
    if (ground->IsHit() && (ground->flags & kLedgeMarked) != 0) {
      bool safe = true;
      const Vector3 ahead = probeStart + velocity * dt;
      RefHandle<CollisionHit> next;
      Collide(next, ahead, ahead + down, 0.01f, critter, kCollideAllTriangles);
      if (!next->IsHit() || (next->flags & kSteeringKillSurface) != 0 || next->plane.y < cosLimit) {
        velocity.x = 0.0f;
        velocity.z = 0.0f;
        safe = false;
        HandleMessage(this, kMessageLedge, 0);
      } else {
        // The next step has floor. This looks 1.5 radii ahead, where a missing floor turns the
        // critter but doesn't stop it.
        const Vector3 front = pos + flatFacing * (1.5f * radius) + Vector3(0.0f, height * 0.5f, 0.0f);
        RefHandle<CollisionHit> edge;
        Collide(edge, front, front + down, 0.0f, critter, kCollideAllTriangles);
        safe = SafeGround(*edge, cosLimit);
      }
      if (!safe && !turning) {
        // Back the way it came, spread by up to a radian either side.
        const float spread = 2.0f * static_cast<float>(NextRandom()) / 4294967296.0f - 1.0f;
        heading = FlatNormalised(-Quaternion::FromEulerAngles(0.0f, spread, 0.0f).Rotate(flatFacing));
        turning = true;
        if (mode == kModeChase) turnTimerStart = now;
      }
    }
  }

  critter->velocity = velocity;
}
