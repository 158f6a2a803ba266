/*
 * Takes the sack from stuck through falling to free, and on to the scale. Activate starts the fall
 * and the clip's end frees the sack; from then on Update watches for a landing, and Land either
 * leaves the sack there or sends it home. Pick-up, put-down and the scale's claim arrive as
 * messages, and a put-down near the scale becomes a lob towards it. Two more messages keep
 * heroInside current, and each put-down copies it into droppedOutside for the landing to use.
 */
#include "levels/frenchquarter/bakery/FlourSackMain.h"

#include <cmath>
#include <cstdio>

#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/CarriedObject.h"
#include "objects/Locator.h"
#include "particles/TorvaParticleManager.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(FlourSackMain);

FlourSackMain::FlourSackMain(TorvaSceneNode* node) : HeavyObjectMain(node) {
  carryClip = bakery::Clip("flourSack_walk");
  stuckClip_ = bakery::Clip("flourSack_stuck");
  fallClip_ = bakery::Clip("flourSack_fall");
  state = kStuck;
  keepUpdating = true;
  CarriedObject* sack = GetCarriedObject();
  if (sack == nullptr) return;
  if (const ModelHandle& model = sack->GetModel()) {
    sack->SetRadius(model->GetCollisionCylinder().radius * 3.0f);
    sack->SetHeight(model->GetCollisionCylinder().halfHeight);
  }
  sack->slopeLimit = kSlopeLimit;
  sack->twoHandedLift = true;
}

bool FlourSackMain::LobsOntoScale(const Vector3& sack, float sackRadius, float dropReach, const Vector3& scale,
                                  float scaleRadius, const Vector3& forward) {
  const Vector3 toScale = scale - sack;
  const float d = std::sqrt(toScale.LengthSquared());
  // Written as negated comparisons so that a distance that is not a number fails too; a sack
  // exactly at the scale's centre is turned away before the division by d.
  if (!(d - 3.0f * sackRadius - scaleRadius < dropReach) || !(d > 0.0f)) return false;
  return forward.Dot(toScale * (1.0f / d)) > kFacing;
}

void FlourSackMain::Activate() {
  // Only a stuck sack can fall, so further calls do nothing.
  if (state != kStuck) return;
  if (Critter* sack = GetCritter()) sack->SetAnimation(fallClip_, false, false);
  SetState(kFalling);
  // Without the clip nothing would end the fall.
  if (!fallClip_) OnAnimationFinished();
}

void FlourSackMain::OnAnimationFinished() {
  if (state != kFalling) {
    HeavyObjectMain::OnAnimationFinished();
    return;
  }
  // Undoes what message 6 switched off for the stuck sack: attaching, draw mode, updates and the
  // carry hint's region.
  SetState(kStateFree);
  CarriedObject* sack = GetCarriedObject();
  if (sack != nullptr) {
    sack->attachEnabled = true;
    sack->SetDrawModeEnabled(true);
  }
  EnableUpdate();
  bakery::SetRegionEnabled(bakery::kCarryRegion, true);
}

// Shared by the scale's message and by LoadVariables, so a sack restored from a save gets the same
// set-up as one that has just landed there.
void FlourSackMain::SetOnScale() {
  SetState(kOnScale);
  CarriedObject* sack = GetCarriedObject();
  if (sack == nullptr) return;
  sack->kind = kCritterProp;
  sack->velocity = Vector3();
  sack->SetDrawModeEnabled(false);
  sack->eyeVisible = false;
}

void FlourSackMain::PutDownHere() {
  Critter* sack = GetCritter();
  if (sack == nullptr) return;
  sack->SetAnimation(sack->GetIdleAnimation(), true, false);
  Taddo* hero = bakery::Hero();
  Critter* scale = bakery::FindCritter(bakery::kScale);
  const auto* carried = GetCarriedObject();
  if (scale != nullptr && hero != nullptr && carried != nullptr) {
    const Vector3 from = sack->GetWorldPosition();
    const Vector3 to = scale->GetWorldPosition();
    if (LobsOntoScale(from, sack->GetRadius(), carried->dropReach, to, scale->GetRadius(),
                      hero->GetForwardVector())) {
      if (const Locator* spot = bakery::FindLocator(kScaleSpot)) {
        // The arc runs from where the sack is now to the locator, not to the scale's own position,
        // which serves only for the reach test and for turning the hero.
        sack->velocity = ComputeLobVelocity(from, spot->location, GetGlobals().systemGravity, kLobArc);
      }
      bakery::FaceHeroAlong(to - hero->GetWorldPosition());
      hero->controlEnabled = false;
    }
  }
  // Fixed at the put-down, so the hero crossing the boundary while the sack is in the air does not
  // change what its landing does.
  droppedOutside = !heroInside;
}

void FlourSackMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base class handles each message first, so the cases below work on the state it leaves.
  HeavyObjectMain::HandleMessage(sender, number, argument);
  CarriedObject* sack = GetCarriedObject();
  switch (number) {
    case 6:
      // A sack that has already left its perch must not be frozen again.
      if (state != kStuck) return;
      if (sack != nullptr) {
        sack->SetAnimation(stuckClip_, false, false);
        sack->attachEnabled = false;
        sack->SetDrawModeEnabled(false);
      }
      DisableUpdate();
      bakery::SetRegionEnabled(bakery::kCarryRegion, false);
      return;
    case kMessagePickedUp:
      // The hint is given once, and not while a stored value is held. dropHintGiven is not saved,
      // so it can be given again after a load.
      if (stored != 0 || dropHintGiven) return;
      CoreServices::GetHero().QueueVoiceLine(kDropHintLine, kDropHintKey);
      dropHintGiven = true;
      return;
    case kMessagePutDown:
      PutDownHere();
      return;
    case kMessageOnScale:
      SetOnScale();
      if (Taddo* hero = bakery::Hero()) hero->controlEnabled = false;
      return;
    case kMessageAskStuck:
      // The answer is written only if the sender passed a bool to hold it.
      if (argument.PointsTo<bool>()) argument.WriteBool(state == kStuck);
      return;
    case kMessageStore:
      stored = argument.AsInt();
      return;
    case kMessageRead:
      if (argument.PointsTo<std::intptr_t>()) argument.Write<std::intptr_t>(stored);
      return;
    case kMessageHeroOutside:
      heroInside = false;
      return;
    case kMessageHeroInside:
      heroInside = true;
      return;
    default:
      return;
  }
}

void FlourSackMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  // The name is lowered first, so its case does not matter. Contact with the blender sends the
  // sack home and skips the base handling, except when flag is 0, which goes to the base class
  // like any other collision.
  if (flag != 0 && other != nullptr && ToLower(other->GetName()) == bakery::kBlender) {
    if (Critter* sack = GetCritter()) sack->ResetToHome();
    return;
  }
  HeavyObjectMain::OnCollision(flag, other, hit);
}

void FlourSackMain::Land() {
  Critter* sack = GetCritter();
  if (sack == nullptr) return;
  bakery::PlayCue("qb_sacktaduc", sack);
  if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
    particles->SpawnEffectAt("dustburstlarge", sack->GetWorldPosition());
  }
  // droppedOutside starts false, so the first fall from the perch leaves the sack where it lands.
  if (droppedOutside) {
    sack->ResetToHome();
  } else {
    sack->SetCollisionEnabled(true);
  }
}

void FlourSackMain::Update() {
  Critter* sack = GetCritter();
  if (sack == nullptr) return;
  if (state == kOnScale) {
    // The scale takes it from inside its own move, which then hands back the lob's speed:
    // on the scale it only settles.
    sack->velocity.x = 0.0f;
    sack->velocity.z = 0.0f;
    sack->MoveWithCollision(sack->GetGravity(), 0);
    return;
  }
  // Both values must be taken before the base update, which moves the sack and can change them;
  // the landing test compares before with after.
  const float fallSpeed = sack->velocity.y;
  const bool wasResting = sack->onGround;
  HeavyObjectMain::Update();
  // The scale can claim the sack during that move, so the state is tested only now.
  if (state != kStateFree) return;
  RefHandle<CollisionHit> hit;
  const Vector3 at = sack->GetWorldPosition();
  // The probe's lowest point starts at the sack's base and goes 0.01 down.
  const Vector3 probe = at + Vector3(0.0f, kFloorProbe, 0.0f);
  Collide(hit, probe, at, kFloorProbe, sack, 0);
  bool land = false;
  if (hit->IsHit()) {
    const Critter* blender = bakery::FindCritter(bakery::kBlender);
    const float ceiling = blender != nullptr ? const_cast<Critter*>(blender)->GetWorldPosition().y : at.y;
    // The floor flag is enough by itself. Any other surface must be nearly flat, its normal within
    // about 16 degrees of upright, and the sack no higher than the blender: with the blender at
    // 1.5 a sack at 1.2 lands and one at 1.8 does not. Without a blender the ceiling is the sack's
    // own height, so the height test passes.
    if ((hit->flags & kFloorFlag) != 0 || (hit->plane.y > kFlatFloor && at.y <= ceiling)) {
      sack->velocity.x = 0.0f;
      sack->velocity.z = 0.0f;
      // With updates left on, the probe would find the same floor on the next frame and report
      // another landing.
      DisableUpdate();
      land = true;
    }
  }
  // Where the probe settles nothing, going from airborne to grounded during this update also
  // counts.
  if (!land) land = sack->onGround && !wasResting;
  // The speed from before the move decides: a sack that was rising gets no cue, dust or trip home,
  // even if a floor was found.
  if (land && fallSpeed <= 0.0f) Land();
}

void FlourSackMain::LoadVariables(const TextData& section) {
  // A save without the entry counts as stuck.
  const int32_t loaded = section.GetInt("state", kStuck);
  SetState(loaded);
  CarriedObject* sack = GetCarriedObject();
  if (sack == nullptr) return;
  if (loaded == kHidden) sack->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (loaded == kOnScale) {
    SetOnScale();
    // Raised by 0.1 so that the gravity move in Update settles it onto the scale from above.
    sack->SetWorldPosition(sack->GetWorldPosition() + Vector3(0.0f, kSavedLift, 0.0f));
  }
}

std::string FlourSackMain::SaveVariables() {
  char line[48];
  std::snprintf(line, sizeof(line), "\tstate = %d;\n", state);
  return line;
}
