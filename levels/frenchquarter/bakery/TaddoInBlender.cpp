/*
 * Takes the hero over in the constructor: it drops what he carries, hides him and seats him at a
 * bone of the blender. He then waits for one of two messages, which show him and play the exit
 * clip; when that ends the script kills itself, after a second clip if ground_ was set.
 */
#include "levels/frenchquarter/bakery/TaddoInBlender.h"

#include "foundation/Strings.h"
#include "foundation/math/Matrix4.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(TaddoInBlender);

TaddoInBlender::TaddoInBlender(TorvaSceneNode* node) : TaddoShared(node) {
  exitClip_ = bakery::Clip("taddo_blenderexit");
  reactionClip_ = bakery::Clip("taddo_reaction_blender");
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (CarriedObject* carried = hero->carriedObject.Get()) {
    // The sack stays where it falls; anything else goes home.
    const bool sack = ToLower(carried->GetTypeName()) == bakery::kFlourSack;
    hero->DropCarriedObject(!sack);
  }
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);

  auto* blender = dynamic_cast<GatorNode*>(bakery::FindCritter(bakery::kBlender));
  Matrix4 bone;
  // Without the blender or its bone he stays hidden where he stood.
  if (blender == nullptr || !blender->GetBoneMatrixByName(bone, kSeatBone)) return;
  const Quaternion turn = blender->GetWorldRotation();
  const Vector3 seat =
      turn.Rotate(Vector3(bone.m[3][0], bone.m[3][1], bone.m[3][2])) + blender->GetWorldPosition();
  RefHandle<CollisionHit> hit;
  const Vector3 below = seat - Vector3(0.0f, kSeatDrop, 0.0f);
  Collide(hit, seat, below, kSeatProbeRadius, hero, 0);
  // The probe's fraction sets how far he is lowered: 0.4 along the 1.0 drop puts him 0.4 below the
  // seat.
  hero->SetWorldPosition(seat + (below - seat) * hit->fraction);
  // The bone's +z, flattened.
  const Vector3 facing = turn.Rotate(Vector3(bone.m[2][0], bone.m[2][1], bone.m[2][2]));
  const Vector3 flat(facing.x, 0.0f, facing.z);
  if (flat.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(flat));
  hero->InvalidateWorldTransform();
}

void TaddoInBlender::ComeOut() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  hero->SetAnimation(exitClip_, false, false);
  bakery::PlayCue("qb_taddopop", hero);
  state = 0;
  // Without the clip nothing would end the state.
  if (!exitClip_) OnAnimationFinished();
}

void TaddoInBlender::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  // Set before ComeOut, which calls OnAnimationFinished at once when the exit clip is missing, and
  // that reads the flag.
  if (number == kMessageGroundComeOut) ground_ = true;
  if (number == kMessageComeOut || number == kMessageGroundComeOut) ComeOut();
}

void TaddoInBlender::OnAnimationFinished() {
  Taddo* hero = GetTaddo();
  // State 1 marks the reaction as started, so its end falls through to Kill instead of playing it
  // again.
  if (state == 0 && ground_ && hero != nullptr && reactionClip_) {
    hero->SetAnimation(reactionClip_, false, false);
    state = 1;
    return;
  }
  Kill();
}

bool TaddoInBlender::AcceptScript(const std::string& /*className*/) {
  const Taddo* hero = GetTaddo();
  // Other scripts are turned away while he has health left; below 1 they may take over.
  return hero != nullptr && hero->health < 1;
}
