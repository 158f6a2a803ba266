/*
 * Runs the hero while he carries a heavy object, using the movement of TaddoMain with slower speed
 * and fewer clips. The constructor saves and halves his run speed and remembers the object by
 * name. Each update moves him, picks walk or idle by speed and checks through IsCarryOver whether
 * to end. The saved speed comes back in DropCarriedObject, or in Kill when the object vanished
 * without a put-down.
 */
#include "player/TaddoCarryHeavy.h"

#include <algorithm>

#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoCarryHeavy);

namespace {

constexpr float kBlend = 0.1f;
constexpr int32_t kHeavyMessagePickedUp = 20;

}  // namespace

// Looks the object up by name each time, so no pointer to a destroyed object is kept. A missing
// hero also counts as over.
bool IsCarryOver(const TaddoMain& script, const std::string& carriedName) {
  const Taddo* hero = script.GetTaddo();
  if (hero == nullptr) return true;
  const Critter* object = GetCritterManagerInterface().FindCritter(carriedName);
  if (object == nullptr || !object->IsAlive()) return true;
  return object->GetParent() != hero && script.state != TaddoMain::kPickUp && script.state != TaddoMain::kPutDown;
}

TaddoCarryHeavy::TaddoCarryHeavy(TorvaSceneNode* node) : TaddoMain(node, BaseOnly{}) {
  EnableUpdate();
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // A fall goes on; a rise stops.
  hero->currentSpeed = 0.0f;
  hero->velocity = Vector3(0.0f, std::min(hero->velocity.y, 0.0f), 0.0f);
  walkClip = LoadClip("taddo_flour_walk");
  idleClip = LoadClip("taddo_idle_heavy");
  tumbleFallClip = LoadClip("taddo_tumblefall");
  putDownClip = LoadClip("taddo_dropobject");
  gruntTimer = 0.0f;
  // Putting the object down gives it back.
  hero->savedRunSpeed = hero->runSpeed;
  hero->runSpeed *= 0.5f;
  if (const CarriedObject* carried = hero->carriedObject) carriedName = carried->GetName();
  hero->BlendToAnimation(idleClip, kBlend, true, false);
  SetState(kIdle);
  hero->currentSpeed = 0.0f;
}

void TaddoCarryHeavy::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  const float step = GatorNode::GetClock().GetStep();
  // Read before the movement step, so that the tests below see the one frame in which the speed
  // crosses minWalkSpeed. Blending on every frame would keep restarting the clip.
  const float before = hero->currentSpeed;
  hero->UpdateMovement(step);
  UpdateActionButtons();
  const float speed = hero->currentSpeed;
  // The movement or the buttons may have put another script on top; the clips are then no longer
  // this one's to choose.
  if (hero->GetScript() != this) return;

  if (speed > 0.0f) {
    // Runs down only while he moves. It starts at 0, so the first grunt comes as he sets off, then
    // one every 1 to 2 seconds. A grunt skipped because he is speaking waits for the next turn.
    gruntTimer -= step;
    if (gruntTimer < 0.0f) {
      if (!hero->IsSpeaking()) {
        PlaySound(FormatString("TADUCARR%d", static_cast<int>(NextRandom() % 4) + 1), SoundFlags::kNotify, hero,
                  true, 0.0f, 0.0f);
      }
      gruntTimer = 1.0f + RandomFloatInRange(0.0f, 1.0f);
    }
  }
  // No jumping under the load.
  if (IsJumpPressed()) PlayCantSound();

  // The put-down clip must play to its end, since that end is what kills this script.
  if (state != kPutDown) {
    const float minWalk = hero->minWalkSpeed;
    if (before < minWalk && speed >= minWalk) {
      hero->BlendToAnimation(walkClip, kBlend, true, false);
    } else if (before >= minWalk && speed < minWalk) {
      hero->BlendToAnimation(idleClip, kBlend, true, false);
      hero->currentSpeed = 0.0f;
    }
    // The walk clip keeps pace with his speed: 1.5 units a second plays it at 3.
    if (speed >= minWalk && state != kHurt) hero->SetAnimationSpeed(2.0f * speed);
  }

  UpdateMotion();
  // Nothing would ever end a put-down without its clip; nothing but death gets past this
  // state.
  if (IsCarryOver(*this, carriedName) || (state == kPutDown && !putDownClip)) Kill();
}

void TaddoCarryHeavy::OnAnimationFinished() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  switch (state) {
    case kHurt:
      SetState(kIdle);
      hero->SetAnimation(walkClip, true, false);
      break;
    case kPickUp:
      hero->BlendToAnimation(idleClip, kBlend, true, false);
      SetState(kIdle);
      hero->currentSpeed = 0.0f;
      break;
    case kPutDown:
      Kill();
      break;
    case kIdle:
      break;
    default:
      TaddoMain::OnAnimationFinished();
      break;
  }
}

bool TaddoCarryHeavy::AcceptScript(const std::string& className) {
  const Taddo* hero = GetTaddo();
  return className.empty() || className == "noscript" || (hero != nullptr && hero->health < 1);
}

void TaddoCarryHeavy::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TaddoMain::HandleMessage(sender, number, argument);
  if (number != kHeavyMessagePickedUp) return;
  if (Taddo* hero = GetTaddo()) hero->SetAnimation(walkClip, true, false);
}

void TaddoCarryHeavy::Kill() {
  if (!IsAlive()) return;
  Taddo* hero = GetTaddo();
  // Read before the base Kill, after which this script may no longer be on top. Under another
  // script his clip is left alone.
  const bool onTop = hero != nullptr && hero->GetScript() == this;
  // An object destroyed on his back never comes to a put-down: the speed comes back here.
  if (hero != nullptr && hero->carriedObject == nullptr) hero->runSpeed = hero->savedRunSpeed;
  TaddoMain::Kill();
  if (onTop) hero->SetAnimation(hero->GetIdleAnimation(), true, false);
}
