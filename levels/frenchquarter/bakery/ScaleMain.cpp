/*
 * A small state machine turns weight into door messages. Contact from the hero presses the scale,
 * the end of the press clip opens the door partly, and the rise timer, restarted by continued
 * contact, brings the scale up and closes the door. The sack leads to kUnderSack instead, a state
 * the timer leaves alone. Activate is how the sack gets there: it stands the hero at the pad and
 * tosses the sack, and the collision that follows does the rest.
 */
#include "levels/frenchquarter/bakery/ScaleMain.h"

#include <cstdio>

#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/frenchquarter/bakery/BakeryShared.h"
#include "objects/CarriedObject.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ScaleMain);

ScaleMain::ScaleMain(TorvaSceneNode* node) : CritterMain(node) {
  taddoOn_ = bakery::Clip("scale_taddoOn");
  taddoOff_ = bakery::Clip("scale_taddoOff");
  sackOn_ = bakery::Clip("scale_sackOn");
  sackOff_ = bakery::Clip("scale_sackOff");
  state = kUp;
}

void ScaleMain::Play(const AssetHandle<AnimationClip>& clip) {
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetAnimation(clip, false, false);
}

bool ScaleMain::IsActivatable() {
  Taddo* hero = bakery::Hero();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  return carried != nullptr && ToLower(carried->GetName()) == bakery::kFlourSack;
}

void ScaleMain::Activate() {
  Taddo* hero = bakery::Hero();
  Critter* pad = bakery::FindCritter(bakery::kScalePad);
  if (hero == nullptr) return;
  // Taken before the drop, which ends the hero's hold on the sack.
  CarriedObject* sack = hero->carriedObject.Get();
  hero->PopScriptsToBase();
  hero->SetAnimation(hero->GetIdleAnimation(), true, false);
  hero->controlEnabled = false;
  // The hero is placed before the toss because the sack's start point and direction are read from
  // him. With his position at the origin, height 2 and forward (0, 0, 1), the sack starts at (0,
  // 2, 0) with velocity (0, 3, 1).
  if (pad != nullptr) {
    hero->SetRotation(Quaternion::FromDirection(bakery::ForwardOf(pad)));
    hero->SetWorldPosition(pad->GetWorldPosition());
    hero->InvalidateWorldTransform();
  }
  hero->DropCarriedObject(false);
  if (sack != nullptr) {
    sack->SetWorldPosition(hero->GetWorldPosition() + Vector3(0.0f, hero->GetHeight(), 0.0f));
    sack->velocity = hero->GetForwardVector() + Vector3(0.0f, kTossUp, 0.0f);
  }
  if (pad != nullptr) bakery::SendTo(bakery::kScalePad, this, kMessagePadRetire);
}

void ScaleMain::OnTimer(int32_t id) {
  if (id != kTimerRise || state == kUnderSack) return;
  Play(heroWeight ? taddoOff_ : sackOff_);
  SetState(kComingUp);
}

void ScaleMain::OnAnimationFinished() {
  switch (state) {
    case kGoingDown:
      CancelTimedMessage(kTimerRise);
      PostTimedMessage(kTimerRise, kRiseAfter, false);
      bakery::SendTo("DoorStorageRoom", this, kMessageDoorPartly);
      SetState(kDown);
      return;
    case kComingUp:
      SetState(kUp);
      bakery::SendTo("DoorStorageRoom", this, kMessageDoorClose);
      return;
    case kUnderSack:
      bakery::SendTo("DoorStorageRoom", this, kMessageDoorFully);
      return;
    default:
      return;
  }
}

void ScaleMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (flag == 0 || mover == nullptr) return;
  // Restarted in whatever state the scale is, so 0.3 s without contact has to pass before it
  // rises.
  CancelTimedMessage(kTimerRise);
  PostTimedMessage(kTimerRise, kRiseAfter, false);
  if (state != kUp) return;
  Taddo* hero = bakery::Hero();
  if (mover == hero) {
    heroWeight = true;
    Play(taddoOn_);
    bakery::PlayCue("qb_vscale", GetNode());
    SetState(kGoingDown);
    if (!heroLanded) {
      CoreServices::GetHero().QueueVoiceLine(kFirstLandingLine, "");
      heroLanded = true;
    }
    return;
  }
  if (ToLower(mover->GetName()) != bakery::kFlourSack) return;
  heroWeight = false;
  Play(sackOn_);
  bakery::PlayCue("qb_sacscale", GetNode());
  SetState(kUnderSack);
  bakery::SendTo(bakery::kFlourSack, this, kMessageSackOnScale);
}

void ScaleMain::LoadVariables(const TextData& section) {
  const int32_t loaded = section.GetInt("state", kUp);
  heroLanded = section.GetBool("taddoLanded", false);
  SetState(loaded);
  // A scale loaded under the sack gets no press clip from a collision, since its state is no
  // longer kUp; a clip is set to its end here to show it pressed.
  if (loaded != kUnderSack) return;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !taddoOn_) return;
  model->SetAnimation(taddoOn_, false, false);
  if (const AnimationInstanceRef instance = model->GetAnimation()) instance->SetTime(taddoOn_->GetDuration());
}

std::string ScaleMain::SaveVariables() {
  char lines[64];
  std::snprintf(lines, sizeof(lines), "\t\tstate = %d;\n\t\ttaddoLanded = %d;\n", state, heroLanded ? 1 : 0);
  return lines;
}
