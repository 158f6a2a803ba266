// What the hero holds: taking an object into his hands and letting go of it.

#include <cmath>
#include <numbers>

#include "core/GameUiInterface.h"
#include "objects/CarriedObject.h"
#include "player/Taddo.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr int32_t kMessagePickedUp = 20;
constexpr int32_t kMessagePutDown = 21;
constexpr int kClearDirections = 8;
constexpr float kClearLift = 0.001f;
constexpr float kSamePlace = 1e-7f;

bool SamePlace(const Vector3& a, const Vector3& b) {
  return std::fabs(a.x - b.x) <= kSamePlace && std::fabs(a.y - b.y) <= kSamePlace && std::fabs(a.z - b.z) <= kSamePlace;
}

}  // namespace

void Taddo::PickUpObject(CarriedObject* object) {
  if (object == nullptr || !object->IsAlive() || object->attached) return;
  carriedObject = object;
  object->Detach();
  AddChild(object);
  object->attached = true;
  object->SetPosition(Vector3());
  object->SetRotation(Quaternion());
  if (TorvaScript* script = object->GetScript()) script->HandleMessage(GetScript(), kMessagePickedUp, 0);
  handsFree = true;
  CoreServices::GetGameUi().HideActionPrompt();
}

void Taddo::DropCarriedObject(bool reset) {
  // Only while it is still his: a destroyed object is simply forgotten.
  CarriedObject* object = HasLiveChild(carriedObject) ? carriedObject : nullptr;
  if (object != nullptr) {
    if ((object->kind & kCritterHeavy) != 0) runSpeed = savedRunSpeed;
    if (TorvaScript* script = object->GetScript()) script->HandleMessage(GetScript(), kMessagePutDown, 0);
    if (static_cast<Critter*>(object) != boomerang) object->SetFlags(kFlagHidden, false, false);
    const Vector3 place = object->GetWorldPosition();
    const Vector3 at = GetWorldPosition();
    if (SamePlace(place, at) && ShouldCollideWith(object, true)) StepClearOf(*object);

    object->Detach();
    TorvaEngine* engine = TorvaEngine::Instance();
    SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
    if (scene != nullptr && scene->GetRoot() != nullptr) scene->GetRoot()->AddChild(object);
    object->SetWorldPosition(place);
    object->SetFlags(kFlagTranslucent, false, true);
    object->attached = false;
    if (reset) object->ResetToHome();
  }
  carriedObject = nullptr;
  handsFree = true;
}

void Taddo::StepClearOf(CarriedObject& object) {
  // The freest of eight directions round him; the first wins a tie.
  const Vector3 start = GetWorldPosition() + Vector3(0.0f, kClearLift, 0.0f);
  const float reach = GetRadius() + object.GetRadius();
  Vector3 best;
  float bestFraction = -1.0f;
  RefHandle<CollisionHit> hit;
  for (int i = 0; i < kClearDirections; ++i) {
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
