/*
 * Runs the horse through statue, waking, alive and kicking, with finished clips and timers driving
 * the steps between. Activating the statue with the apple in hand makes the hero drop it, gives it
 * a lob velocity and pushes TaddoThrowApple on him. The flying apple reports its own contact, and
 * the horse wakes only while that script is on top. A kick freezes the hero until kTimerFlight
 * pushes TaddoKickedByHorse, which plays his flight, then frees him and gives the view back.
 */
#include "levels/frenchquarter/thesquare/StatueHorse.h"

#include <cstdio>

#include "core/Globals.h"
#include "foundation/TextData.h"
#include "foundation/math/Matrix4.h"
#include "levels/common/HandBackHero.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/CameraManager.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorModel.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(Apple);
TORVA_REGISTER_SCRIPT(AppleMain);
TORVA_REGISTER_SCRIPT(StatueHorseMain);
TORVA_REGISTER_SCRIPT(TaddoKickedByHorse);
TORVA_REGISTER_SCRIPT(TaddoThrowApple);

namespace {

constexpr const char* kFeedPad = "activator_horseFeed";
constexpr const char* kKickPad = "activator_horseKick";
constexpr float kFlightDelay = 0.9f;
constexpr float kKickPadDelay = 1.0f;
constexpr float kGiveBackDelay = 2.0f;
constexpr uint32_t kCarriedOutOfSight = 0x4;

}  // namespace

StatueHorseMain::StatueHorseMain(TorvaSceneNode* node)
    : CritterMain(node), aliveClip(thesquare::Clip("statueHorse_alive")), kickClip(thesquare::Clip("statueHorse_kick")) {
  SetState(kStatue);
  if (Critter* horse = GetCritter()) {
    // AppleMain::Update adds this radius to the apple's, so halving it also sets how close a throw
    // must come.
    horse->SetRadius(horse->GetRadius() * 0.5f);
    horse->kind = kCritterProp;
  }
}

// Waking and kicking refuse activation, so a clip under way is not cut short from here.
bool StatueHorseMain::IsActivatable() {
  if (state == kAlive) return true;
  if (state != kStatue) return false;
  const Taddo* hero = thesquare::Hero();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  return carried != nullptr && carried->GetName() == "apple";
}

void StatueHorseMain::Activate() {
  if (state == kStatue) {
    ThrowApple();
  } else if (state == kAlive) {
    // Uses the message path, so a kick started here passes the same state check as one sent by
    // another script.
    HandleMessage(this, kMessageKick, 0);
  }
}

void StatueHorseMain::ThrowApple() {
  Taddo* hero = thesquare::Hero();
  Critter* horse = GetCritter();
  // Taken before the drop message, after which the hero may no longer hold the apple.
  CarriedObject* apple = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  if (horse == nullptr || apple == nullptr) return;
  const Vector3 at = horse->GetWorldPosition();
  if (TorvaScript* top = hero->GetScript()) TorvaScript::Deliver(*top, this, TaddoMain::kMessageDrop, 0);
  Matrix4 nose;
  horse->GetBoneMatrixByName(nose, "nose");
  // Row 3 of the bone matrix is the nose's offset from the horse. Turned by the horse's rotation
  // and added to its position, it becomes a target in world space.
  const Vector3 target = at + horse->GetRotation()->Rotate(Vector3(nose.m[3][0], nose.m[3][1], nose.m[3][2]));
  const Vector3 lob = ComputeLobVelocity(apple->GetWorldPosition(), target, GetGlobals().systemGravity, kLobBlend);
  // Set after the drop, so the lob has the last word on the velocity. The boost adds a tenth: a
  // computed (2, 5, 0) leaves as (2.2, 5.5, 0).
  apple->velocity = lob * kLobBoost;
  // Pushed after the drop, because from here on GetScript returns the throw script and no longer
  // the one that had to handle the drop.
  hero->PushStateScript("TaddoThrowApple");
  thesquare::SendTo(kFeedPad, this, 20);
  SwitchToCamera("camera_apple", 0.0f, false, 0.0f);
}

void StatueHorseMain::OnCollidedBy(int32_t /*kind*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  // The state check makes a throw count once, even if the apple overlaps the horse again before it
  // is gone.
  if (mover == nullptr || mover->GetName() != "apple" || state != kStatue) return;
  const Taddo* hero = thesquare::Hero();
  const TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr;
  // Only the apple he threw wakes it, not one dropped or carried into it.
  if (top == nullptr || top->GetClassName() != "taddothrowapple") return;
  SetState(kWaking);
  mover->Destroy();
}

void StatueHorseMain::SetState(int32_t newState) {
  if (newState == state) return;
  auto* horse = dynamic_cast<GatorNode*>(GetNode());
  // A number above 3, which a saved section can bring in, is only stored: no clip, timer or camera
  // goes with it.
  if (newState > kKicking) {
    state = newState;
    return;
  }
  switch (newState) {
    case kWaking:
      if (horse != nullptr) horse->SetAnimation(aliveClip, false, false);
      break;
    case kKicking:
      if (horse != nullptr) horse->SetAnimation(kickClip, false, false);
      PostTimedMessage(kTimerFlight, kFlightDelay, false);
      // TaddoKickedByHorse::OnAnimationFinished undoes the freeze and the zero animation speed.
      // Whatever else is stopped here must be restored there.
      if (Taddo* hero = thesquare::Hero()) {
        hero->frozen = true;
        hero->SetAnimationSpeed(0.0f);
        hero->currentSpeed = 0.0f;
      }
      SwitchToCamera("cutaway_taddoKickedByHorse", 0.0f, false, 0.0f);
      break;
    // kStatue and kAlive both land here and set the same clip; only the state tells them apart.
    default:
      if (horse != nullptr) horse->SetAnimation(stillClip, true, false);
      break;
  }
  state = newState;
}

void StatueHorseMain::OnAnimationFinished() {
  if (state == kWaking) {
    SetState(kAlive);
    RestorePlayerCamera(0.0f);
    SwitchToCamera("cutaway_horseKickPad", 0.0f, false, 0.0f);
    // The pad appears 1 second after waking ends, and kTimerGiveBack follows 2 seconds later, so
    // the hero waits 3 seconds in all.
    PostTimedMessage(kTimerKickPad, kKickPadDelay, false);
  } else if (state == kKicking) {
    SetState(kAlive);
  }
}

void StatueHorseMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == 6) {
    // With no feed pad in the scene the kick pad is left as it is.
    if (thesquare::FindCritter(kFeedPad) != nullptr) thesquare::SetHidden(thesquare::FindCritter(kKickPad), true, true);
  } else if (number == kMessageKick && state == kAlive) {
    SetState(kKicking);
    PlaySound("qsq_horsekicks", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  }
}

void StatueHorseMain::OnTimer(int32_t id) {
  Taddo* hero = thesquare::Hero();
  switch (id) {
    case kTimerFlight:
      if (hero == nullptr) return;
      if (const Locator* facing = thesquare::FindLocator("locator_taddo_kickedByHorseStatue")) {
        hero->SetRotation(Quaternion::FromDirection(facing->k));
      }
      hero->PushStateScript("TaddoKickedByHorse");
      return;
    case kTimerKickPad: {
      Critter* pad = thesquare::FindCritter(kKickPad);
      thesquare::SetHidden(pad, false, true);
      if (pad != nullptr) PlaySound("powappear", SoundFlags::kNotify, pad, true, 0.0f, 0.0f);
      // Posted even when the pad is missing, since this timer is what returns the camera and
      // control.
      PostTimedMessage(kTimerGiveBack, kGiveBackDelay, false);
      return;
    }
    case kTimerGiveBack:
      // Comes before the hero check, so the view returns even without a hero.
      RestorePlayerCamera(0.0f);
      if (hero == nullptr) return;
      // Only the throw: his main script at the bottom must stay.
      if (TorvaScript* top = hero->GetScript(); top != nullptr && top->GetClassName() == "taddothrowapple") top->Kill();
      hero->EnableControl();
      return;
    default:
      return;
  }
}

// A section without a state loads as kStatue. A saved 1 or 3 becomes 2, the state both reach when
// their clip ends.
void StatueHorseMain::LoadVariables(const TextData& section) {
  const int32_t saved = section.GetInt("state", kStatue);
  // Waking and kicking are moments, not places to come back to.
  SetState(saved == kWaking || saved == kKicking ? kAlive : saved);
}

std::string StatueHorseMain::SaveVariables() {
  // The longest line needs 24 bytes: 10 before the number, 11 for -2147483648, 2 after it and the
  // terminator.
  char line[48];
  std::snprintf(line, sizeof line, "\t\tstate = %d;\n", static_cast<int>(state));
  return line;
}

AppleMain::AppleMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (node != nullptr) node->SetFlags(kOnGroundFlag, true, true);
}

void AppleMain::Update() {
  // Read before the base update, which may end the flight, so the frame in which the apple lands
  // is still tested.
  const bool flying = state == kStateFree;
  CarriedObjectMain::Update();
  if (!flying) return;
  Critter* apple = GetCritter();
  Critter* horse = thesquare::FindCritter("StatueHorse");
  if (apple == nullptr || !apple->IsAlive() || horse == nullptr || horse->GetScript() == nullptr) return;
  const Vector3 at = apple->GetWorldPosition();
  const Vector3 base = horse->GetWorldPosition();
  // Tests two upright cylinders, comparing squares to avoid a root. With radii 1 and 0.25 the
  // reach is 1.25; an offset of (1, 0.5) gives 1.25 against 1.5625 and touches, provided the
  // heights overlap too.
  const float reach = horse->GetRadius() + apple->GetRadius();
  const float dx = at.x - base.x;
  const float dz = at.z - base.z;
  const bool within = dx * dx + dz * dz <= reach * reach && at.y + apple->GetHeight() >= base.y &&
                      at.y <= base.y + horse->GetHeight();
  // Stays the last step, because the horse may destroy the apple in this call.
  if (within) horse->GetScript()->OnCollidedBy(0, apple, nullptr);
}

void AppleMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (TorvaSceneNode* node = GetNode()) {
    // The flag changes before the base class handles the message, so its handler already sees the
    // new value.
    if (number == kMessagePickedUp) node->SetFlags(kOnGroundFlag, false, true);
    if (number == kMessagePutDown) node->SetFlags(kOnGroundFlag, true, true);
  }
  CarriedObjectMain::HandleMessage(sender, number, argument);
}

TaddoThrowApple::TaddoThrowApple(TorvaSceneNode* node) : TaddoCutScene(node) {
  Taddo* hero = GetTaddo();
  Critter* horse = thesquare::FindCritter("StatueHorse");
  if (hero == nullptr || horse == nullptr) return;
  Vector3 toward = horse->GetWorldPosition() - hero->GetWorldPosition();
  // Flattened so that a height difference does not tilt the hero: (3, 2, 4) becomes (3, 0, 4).
  // Straight above or below the horse no direction is left, and he keeps his rotation.
  toward.y = 0.0f;
  if (toward.LengthSquared() > 0.0f) hero->SetRotation(Quaternion::FromDirection(toward));
}

TaddoKickedByHorse::TaddoKickedByHorse(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  // Starts the flight from the pad wherever he stood, since the horse can also be activated
  // directly.
  if (Critter* pad = thesquare::FindCritter(kKickPad)) hero->SetWorldPosition(pad->GetWorldPosition());
  thesquare::PlayClip(hero, "taddo_KickedByHorseStatue", false);
  // Saved before the switch to "move" and even if that bone is missing, so restoring it at the end
  // is right in both cases.
  savedPivotBone = hero->GetPivotBone();
  const int32_t move = hero->GetModel() ? hero->GetModel()->FindBone("move") : -1;
  if (move >= 0) hero->SetPivotBone(move);
  if (CarriedObject* carried = hero->carriedObject.Get()) carried->SetFlags(kCarriedOutOfSight, true, true);
}

void TaddoKickedByHorse::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  // Read while the clip's pivot is still in use and written back after the old one returns, so the
  // change of pivot does not shift him from where he landed.
  landingPoint = hero->GetWorldPosition();
  hero->SetPivotBone(savedPivotBone);
  hero->SetWorldPosition(landingPoint);
  // The steps below work through the local hero and use none of this script's own fields.
  Kill();
  hero->SetAnimation(hero->GetIdleAnimation(), false, false);
  if (CarriedObject* carried = hero->carriedObject.Get()) carried->SetFlags(kCarriedOutOfSight, false, true);
  hero->frozen = false;
  hero->SetAnimationSpeed(1.0f);
  GiveViewBack(false, nullptr);
}
