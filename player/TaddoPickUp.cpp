// Choosing what the hero picks up, and the pick-up and put-down states.

#include <cmath>
#include <limits>
#include <vector>

#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "world/AnimationCache.h"
#include "scene/TorvaEngine.h"

namespace {

constexpr float kPickupReach = 1.0f;
// A critter qualifies when it shares at least one bit with this mask; it need not carry all of
// them.
constexpr int32_t kPickupKinds = 0x49;

AssetHandle<AnimationClip> CarryClip(const char* name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  return clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>();
}

}  // namespace

// Gathers the critters around the hero, drops those that are not carriable, are already in his
// hands, lie outside his boxes or are still moving, and returns the one whose position is nearest
// to his. Null when none is left. On equal distances the first one gathered stays.
CarriedObject* TaddoMain::FindPickupTarget() {
  Taddo* hero = GetTaddo();
  const CritterManager* critters = GetCritterManager();
  if (hero == nullptr || critters == nullptr) return nullptr;
  const Vector3 at = hero->GetWorldPosition();
  const float r = hero->GetRadius();
  const float h = hero->GetHeight();
  std::vector<Critter*> near;
  critters->CollectCrittersNear(at, kPickupReach, near);
  CarriedObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (Critter* critter : near) {
    auto* object = dynamic_cast<CarriedObject*>(critter);
    if (object == nullptr || critter == hero || object == hero->carriedObject || (critter->kind & kPickupKinds) == 0) {
      continue;
    }
    const Vector3 p = object->GetWorldPosition();
    // With a hero radius of 0.4 and an object radius of 0.3 the reach is 0.4 + 0.6 = 1.0 on x and
    // on z, each checked alone.
    const float reach = r + 2.0f * object->GetRadius();
    // Boxes: his is within r across and from -0.2 h to h; the object's 2 radii across and
    // its height up. Touching counts.
    if (std::fabs(p.x - at.x) > reach || std::fabs(p.z - at.z) > reach) continue;
    if (p.y > at.y + h || p.y + object->GetHeight() < at.y - 0.2f * h) continue;
    if (!object->IsResting()) continue;
    const Vector3 d = p - at;
    // Squared distances order the same way as real ones, so no root is needed.
    const float distance = d.LengthSquared();
    if (distance < bestDistance) {
      bestDistance = distance;
      best = object;
    }
  }
  return best;
}

void TaddoMain::PickUp(CarriedObject* object) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || object == nullptr || state == kPickUp) return;
  hero->PickUpObject(object);
  // If the pick-up has given the hero another script, the state and the clip are no longer this
  // one's to set.
  if (hero->GetScript() != this) return;
  SetState(kPickUp);
  PlayClip(CarryClip(object->heavy ? "taddo_pickupobject" : "taddo_pickupobject_light"), 0.1f, false);
}

// Does nothing while a put-down is already running, so a repeated call neither restarts the clip
// nor drops twice.
void TaddoMain::PutDownCarried(bool reset) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr || state == kPutDown) return;
  SetState(kPutDown);
  PlayClip(CarryClip("taddo_dropobject"), 0.1f, false);
  hero->DropCarriedObject(reset);
}
