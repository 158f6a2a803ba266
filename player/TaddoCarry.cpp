// What the hero holds: taking an object into his hands and letting go of it.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr int32_t kMessagePickedUp = 20;
constexpr int32_t kMessagePutDown = 21;
constexpr int32_t kMessageUse = 22;
constexpr int32_t kMessageAttackClip = 23;
// Kinds he may pick up: debris, carried and heavy.
constexpr int32_t kPickupKinds = kCritterDebris | kCritterCarried | kCritterHeavy;
constexpr float kPickupReach = 1.0f;
// His box reaches this share of his height below his feet.
constexpr float kPickupBelow = 0.2f;
constexpr int kClearDirections = 8;
constexpr float kClearLift = 0.001f;
constexpr float kSamePlace = 1e-7f;

// The tolerance is 1e-7 on each axis, so in practice this holds only for an object still at the
// zero offset PickUpObject gave it.
bool SamePlace(const Vector3& a, const Vector3& b) {
  return std::fabs(a.x - b.x) <= kSamePlace && std::fabs(a.y - b.y) <= kSamePlace && std::fabs(a.z - b.z) <= kSamePlace;
}

// Closed intervals: touching counts.
bool Overlap(float lowA, float highA, float lowB, float highB) { return lowA <= highB && lowB <= highA; }

}  // namespace

// Takes the critters within reach, drops the hero, what he already holds, other kinds and whatever
// is still moving, and keeps the nearest whose box touches his. Null when none passes. Being
// attached is not tested here; PickUpObject refuses such an object.
CarriedObject* TaddoMain::FindPickupTarget() const {
  Taddo* hero = GetTaddo();
  CritterManager* critters = GetCritterManager();
  if (hero == nullptr || critters == nullptr) return nullptr;
  const Vector3 at = hero->GetWorldPosition();
  const float radius = hero->GetRadius();
  const float height = hero->GetHeight();
  // Nothing below runs a script, so the kept list cannot be asked for twice at once.
  std::vector<Critter*>& near = pickupNear_;
  critters->CollectCrittersNear(at, kPickupReach, near);
  const CarriedObject* carried = hero->carriedObject;
  CarriedObject* best = nullptr;
  float bestDistance = 0.0f;
  // No line of sight is asked for: an object behind a thin wall in reach is taken too.
  for (Critter* critter : near) {
    if (critter == hero || critter == carried || (critter->kind & kPickupKinds) == 0) continue;
    auto* object = dynamic_cast<CarriedObject*>(critter);
    if (object == nullptr) continue;
    const Vector3 p = object->GetWorldPosition();
    // Twice the object's radius makes the sideways test generous: with a hero radius of 0.3 and an
    // object radius of 0.2 the boxes still meet 0.6 apart on one axis, where the plain radii would
    // end at 0.5.
    const float reach = 2.0f * object->GetRadius();
    if (!Overlap(at.x - radius, at.x + radius, p.x - reach, p.x + reach) ||
        !Overlap(at.z - radius, at.z + radius, p.z - reach, p.z + reach) ||
        !Overlap(at.y - kPickupBelow * height, at.y + height, p.y, p.y + object->GetHeight())) {
      continue;
    }
    if (!object->IsResting()) continue;
    const float distance = (p - at).LengthSquared();
    // The null test lets the first candidate in whatever its distance. The strict comparison then
    // keeps the earlier of two equally near ones.
    if (best == nullptr || distance < bestDistance) {
      best = object;
      bestDistance = distance;
    }
  }
  return best;
}

void TaddoMain::PickUp(CarriedObject* object) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || state == kPickUp) return;
  hero->PickUpObject(object);
  // A heavy object's own carry state may have gone on top meanwhile.
  if (hero->GetScript() == this) SetState(kPickUp);
}

// The put-down state is set before the object leaves him, because IsCarryOver accepts an object
// without him as parent only while lifting or putting down. A second call during the put-down does
// nothing.
void TaddoMain::PutDownCarried(bool reset) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || state == kPutDown) return;
  SetState(kPutDown);
  hero->DropCarriedObject(reset);
}

// The end of the second animation is remembered: once true, the answer stays true until handsFree
// is cleared elsewhere. With no second animation a false answer stays false.
bool Taddo::IsHandsFree() {
  if (!handsFree) {
    const AnimationInstanceRef second = GetSecondAnimation();
    if (second && second->IsEnded()) handsFree = true;
  }
  return handsFree;
}

// The object's script writes its answer through the pointer. No object, a dead one, one without a
// script or one that ignores the message all leave it false.
bool Taddo::AskCarriedObjectUse() {
  CarriedObject* object = carriedObject;
  TorvaScript* script = object != nullptr && object->IsAlive() ? object->GetScript() : nullptr;
  bool usable = false;
  if (script != nullptr) script->HandleMessage(GetScript(), kMessageUse, &usable);
  return usable;
}

std::string Taddo::AskCarriedObjectAttackClip() {
  CarriedObject* object = carriedObject;
  TorvaScript* script = object != nullptr && object->IsAlive() ? object->GetScript() : nullptr;
  std::string clip;
  if (script != nullptr) script->HandleMessage(GetScript(), kMessageAttackClip, &clip);
  return clip;
}

// The parent link, carriedObject and attached are all set before the object's script hears of it,
// since that script may start a carry state, and the carry scripts read carriedObject in their
// constructors.
void Taddo::PickUpObject(CarriedObject* object) {
  if (object == nullptr || !object->IsAlive() || object->attached) return;
  object->Detach();
  AddChild(object);
  carriedObject = object;
  object->attached = true;
  object->SetPosition(Vector3());
  object->SetRotation(Quaternion());
  if (TorvaScript* script = object->GetScript()) script->HandleMessage(GetScript(), kMessagePickedUp, 0);
  handsFree = true;
  CoreServices::GetGameUi().HideActionPrompt();
}

void Taddo::DropCarriedObject(bool reset) {
  // Only while it is still his: a destroyed object is simply forgotten.
  CarriedObject* object = carriedObject;
  if (object != nullptr) {
    // Undoes the halving by TaddoCarryHeavy, which saved the full speed when it started.
    if ((object->kind & kCritterHeavy) != 0) runSpeed = savedRunSpeed;
    if (TorvaScript* script = object->GetScript()) script->HandleMessage(GetScript(), kMessagePutDown, 0);
    if (static_cast<Critter*>(object) != boomerang) object->SetFlags(kFlagHidden, false, false);
    // The world place is read while the object still hangs under him and is set again under the
    // root, so changing parents does not move it.
    const Vector3 place = object->GetWorldPosition();
    const Vector3 at = GetWorldPosition();
    // An object lying exactly in him would block him once released. He is the one who steps aside;
    // the object keeps the place read above.
    if (SamePlace(place, at) && ShouldCollideWith(object, true)) StepClearOf(*object);

    object->Detach();
    TorvaEngine* engine = TorvaEngine::Instance();
    SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
    if (scene != nullptr && scene->GetRoot() != nullptr) scene->GetRoot()->AddChild(object);
    object->SetWorldPosition(place);
    object->SetFlags(kFlagTranslucent, false, true);
    object->attached = false;
    // Comes last, so that going home overrides the place just restored.
    if (reset) object->ResetToHome();
  }
  carriedObject = nullptr;
  handsFree = true;
}

// Tries a capsule move in each direction and moves the hero as far as the freest one allows. With
// radii 0.3 and 0.2 the full move is 0.5; a best fraction of 0.6 takes him 0.3.
void Taddo::StepClearOf(CarriedObject& object) {
  // The freest of eight directions round him; the first wins a tie.
  const Vector3 start = GetWorldPosition() + Vector3(0.0f, kClearLift, 0.0f);
  const float reach = GetRadius() + object.GetRadius();
  Vector3 best;
  // Below any real fraction, so the first direction is taken even when it is blocked at once.
  float bestFraction = -1.0f;
  RefHandle<CollisionHit> hit;
  for (int i = 0; i < kClearDirections; ++i) {
    // Steps of 45 degrees starting at +z: i = 2 gives 90 degrees, a move along +x.
    const float angle = static_cast<float>(i) * std::numbers::pi_v<float> / 4.0f;
    const Vector3 motion(std::sin(angle) * reach, 0.0f, std::cos(angle) * reach);
    CollideCapsule(hit, start, GetHeight(), GetRadius(), motion, this, 0);
    if (hit->fraction > bestFraction) {
      bestFraction = hit->fraction;
      best = motion;
    }
  }
  SetWorldPosition(start + best * bestFraction);
}
