/*
 * Runs the object as a small state machine: messages switch it between free, carried and breaking,
 * while the per-frame update does the falling and landing. Updates stop at pick-up and once the
 * object rests off a platform, unless keepUpdating is set; putting it down starts them again, so
 * it falls from its new spot. The collision and glow switches are saved at pick-up; the glow comes
 * back at put-down, the collision only on landing.
 */
#include "objects/CarriedObjectMain.h"

#include <algorithm>

#include "foundation/CoreSystem.h"
#include "objects/CarriedObject.h"
#include "scene/SoundManager.h"
#include "world/AnimationClip.h"
#include "world/CollidableCylinder.h"
#include "world/CollisionQueries.h"

namespace {

constexpr uint32_t kCarriedKillSurface = 0x400;
constexpr float kGlowSize = 0.025f;
constexpr float kGroundProbeRadius = 0.001f;
// The clearance probe's radius, as a share of the object's radius.
constexpr float kClearanceShare = 0.25f;
// Tried in the carrier's frame, in order: in front, right, left, behind.
const Vector3 kPutDownDirections[] = {
    Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f)};

// A node that is not a cylinder counts as having no radius, which shrinks the put-down reach to
// the object's own radius.
float RadiusOf(const TorvaSceneNode* node) {
  const auto* cylinder = dynamic_cast<const CollidableCylinder*>(node);
  return cylinder != nullptr ? cylinder->GetRadius() : 0.0f;
}

float HeightOf(const TorvaSceneNode* node) {
  const auto* cylinder = dynamic_cast<const CollidableCylinder*>(node);
  return cylinder != nullptr ? cylinder->GetHeight() : 0.0f;
}

}  // namespace

CarriedObjectMain::CarriedObjectMain(TorvaSceneNode* node) : CritterMain(node) {
  EnableUpdate();
  state = kStateFree;
  if (const auto* collidable = dynamic_cast<const CollidableNode*>(node)) {
    collidableAtRest = collidable->IsCollisionEnabled();
  }
  if (CarriedObject* object = GetCarriedObject()) object->ShowAsBillboard(TextureHandle(), kGlowSize);
}

CarriedObjectMain::~CarriedObjectMain() { DisableUpdate(); }

CarriedObject* CarriedObjectMain::GetCarriedObject() const { return dynamic_cast<CarriedObject*>(GetNode()); }

void CarriedObjectMain::Update() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  if (state == kStateFree) {
    // The floor in the result starts as an empty hit, so it can be read below even when nothing
    // was touched. A wall stops the object instead of letting it slide along.
    const MoveResult result =
        critter->MoveWithCollision(critter->GetGravity(), Critter::kMoveNoWallSlide | Critter::kMoveRisingHitIsGround);
    // Tested before onGround, because the move also reports slopes too steep to stand on as the
    // floor. Updates stay on, so the object falls again from home.
    if ((result.floor->flags & kCarriedKillSurface) != 0) {
      critter->ResetToHome();
      landed_ = false;
      return;
    }
    if (!critter->onGround) {
      landed_ = false;
      return;
    }
    // A keepUpdating object or one riding a platform runs this every frame it rests: the
    // sound belongs to the landing alone.
    if (!landed_ && !landingSound.empty()) PlaySound(landingSound, SoundFlags::kNotify, critter, true, 0.0f, 0.0f);
    landed_ = true;
    critter->velocity = Vector3();
    critter->SetAnimation(critter->GetIdleAnimation(), true, false);
    // On a platform the move itself carries the object along, so updates must go on there.
    if (!critter->onPlatform && !keepUpdating) DisableUpdate();
    critter->SetCollisionEnabled(collidableAtRest);
  } else if (state == kStateBreaking && breakDone) {
    // OnAnimationFinished leaves the breaking state itself; this branch serves a break marked done
    // without a clip.
    SetState(kStateCarried);
    critter->SetAnimation(carryClip, true, false);
  }
}

void CarriedObjectMain::OnAnimationFinished() {
  // A clip that ends while the object is free only sets breakDone; in the other two states the
  // carry clip starts again.
  if (state < kStateFree || state > kStateBreaking) return;
  breakDone = true;
  if (state == kStateFree) return;
  SetState(kStateCarried);
  if (Critter* critter = GetCritter()) critter->SetAnimation(carryClip, true, false);
}

void CarriedObjectMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* critter = GetCritter();
  switch (number) {
    case kMessageGoHome:
      if (critter != nullptr) critter->ResetToHome();
      break;
    case kMessagePickedUp:
      if (critter != nullptr) collidableAtRest = critter->IsCollisionEnabled();
      SetState(kStateCarried);
      if (critter != nullptr) critter->SetAnimation(carryClip, true, false);
      // Following the carrier's bone is done by the node's own update, so the script can sleep.
      if (!keepUpdating) DisableUpdate();
      carrier = sender != nullptr ? sender->GetNode() : nullptr;
      if (critter != nullptr) {
        // Must be read before the next line switches the glow off, or put-down would restore the
        // wrong value.
        glintWasShown = critter->IsDrawModeEnabled();
        critter->SetDrawModeEnabled(false);
      }
      break;
    case kMessagePutDown:
      PutDown();
      break;
    case kMessageHasBreakNames:
      if (argument.PointsTo<bool>()) argument.WriteBool(!breakNames.empty());
      break;
    case kMessageBreak: {
      // A second request during a break neither restarts the clip nor writes to the sender's
      // string.
      if (state == kStateBreaking) break;
      auto* name = argument.PointsTo<std::string>() ? argument.As<std::string>() : nullptr;
      // With nothing to break into, the state stays as it is and the break counts as finished.
      if (breakNames.empty()) {
        breakDone = true;
        if (name != nullptr) name->clear();
        break;
      }
      // Without a break clip nothing will end: the break is over at once.
      breakDone = !breakClip;
      if (critter != nullptr) {
        critter->ClearAnimation();
        critter->SetAnimation(breakClip, false, false);
      }
      // The remainder keeps the index in range: with three names, a random 7 gives 7 % 3 = 1, the
      // second name.
      if (name != nullptr) *name = breakNames[NextRandom() % breakNames.size()];
      SetState(kStateBreaking);
      break;
    }
    case kMessageStopBreaking:
      CancelAllTimedMessages();
      if (critter != nullptr) {
        critter->ClearAnimation();
        critter->SetAnimation(carryClip, false, false);
      }
      // Has to look at the state before the next line changes it to carried.
      if (state == kStateBreaking && !keepUpdating) DisableUpdate();
      if (state != kStateFree) SetState(kStateCarried);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

void CarriedObjectMain::PutDown() {
  CancelAllTimedMessages();
  if (state == kStateBreaking && !keepUpdating) DisableUpdate();
  SetState(kStateFree);
  landed_ = false;
  Critter* critter = GetCritter();
  if (critter == nullptr) {
    EnableUpdate();
    carrier = nullptr;
    return;
  }
  critter->ClearAnimation();
  critter->SetAnimation(critter->GetIdleAnimation(), false, false);

  // Without a carrier (no pick-up came first) there is nowhere to search from: the
  // object falls from where it is.
  Vector3 spot = critter->GetWorldPosition();
  if (carrier != nullptr) {
    const Vector3 from = carrier->GetWorldPosition();
    const Quaternion turn = carrier->GetWorldRotation();
    const float radius = critter->GetRadius();
    // Centre distance at which the two cylinders just touch: radii of 0.3 and 0.5 give 0.8.
    const float reach = radius + RadiusOf(carrier);
    const float carrierHeight = HeightOf(carrier);
    const Vector3 halfUp(0.0f, critter->GetHeight() * 0.5f, 0.0f);
    // A prop wider than its carrier would reach past a probe of his size into a wall: the
    // probe takes the wider of the two and runs on to the prop's far edge.
    const float clearanceRadius = std::max(radius, RadiusOf(carrier)) * kClearanceShare;
    // Stays the result when all four directions are blocked: the object then drops at the
    // carrier's own position.
    spot = from;
    RefHandle<CollisionHit> hit;
    for (const Vector3& direction : kPutDownDirections) {
      const Vector3 offset = turn.Rotate(direction) * reach;
      const Vector3 p = from + offset;
      const Vector3 top = p + Vector3(0.0f, carrierHeight, 0.0f);
      // Probes down from the carrier's height to his base level. For a height of 2 and a hit at
      // fraction 0.75, the ground lies 0.5 above his base; without a hit the base level is used.
      Collide(hit, top, p, kGroundProbeRadius, critter, 0);
      const Vector3 ground = hit->IsHit() ? top + (p - top) * hit->fraction : p;
      // From the carrier out to the spot's far edge, at half the object's height.
      const Vector3 farEdge = turn.Rotate(direction) * radius;
      // Catches a wall between carrier and spot, which the downward probe cannot see. With a reach
      // of 0.8 and a radius of 0.3 the sweep ends 1.1 from the carrier.
      Collide(hit, ground - offset + halfUp, ground + farEdge + halfUp, clearanceRadius, critter, 0);
      if (!hit->IsHit()) {
        spot = ground;
        break;
      }
    }
  }
  critter->SetWorldPosition(spot);

  EnableUpdate();
  carrier = nullptr;
  critter->InvalidateWorldTransform();
  // Drops the rotation taken over from the attach bone.
  critter->SetRotation(Quaternion());
  critter->SetDrawModeEnabled(glintWasShown);
}
