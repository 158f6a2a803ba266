/*
 * Turns messages, clip events and state changes into what the hero shows and sounds like. The
 * constructor loads the footprint textures, and a zone-loaded message loads them again. Events
 * from his clips lead to MakeFootprint, which probes the ground and leaves a decal in the scene,
 * or to ReleaseBoomerang, which messages the boomerang's own script. SetState picks the carrying
 * clip from what he holds at that moment, so the carried object has to be set first.
 */
#include "player/TaddoShared.h"

#include <numbers>

#include "foundation/math/Matrix4.h"
#include "objects/CarriedObject.h"
#include "player/Taddo.h"
#include "render/assets/TextureCache.h"
#include "render/effects/Decal.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionBsp.h"
#include "world/collision/CollisionHit.h"

namespace {

constexpr uint32_t kSurfaceBits = 0xf0000;
constexpr uint32_t kSurfaceMud = 0x20000;
constexpr uint32_t kSurfaceMoss = 0x50000;
constexpr float kFootprintLift = 0.002f;
constexpr float kFootprintProbe = 0.05f;
constexpr float kFootprintRadius = 0.001f;
constexpr float kFootprintAbove = 0.005f;
constexpr float kFootprintLifetime = 4.0f;
constexpr float kFootprintOpacity = 0.8f;
constexpr float kFootprintScale = 0.075f;

void PlayClipOnce(Taddo& hero, const char* name) {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
  // A clip that cannot be found leaves the hero's present animation running.
  if (AssetHandle<AnimationClip> clip = clips != nullptr ? clips->Get(name) : AssetHandle<AnimationClip>()) {
    hero.SetAnimation(clip, false, false);
  }
}

}  // namespace

TaddoShared::TaddoShared(TorvaSceneNode* node) : CritterMain(node) { LoadFootprintTextures(); }

Taddo* TaddoShared::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoShared::LoadFootprintTextures() {
  TorvaEngine* engine = TorvaEngine::Instance();
  auto* textures = engine != nullptr ? dynamic_cast<TextureCache*>(engine->GetTextureCache()) : nullptr;
  // Without a texture cache the handles keep what they held before.
  if (textures == nullptr) return;
  footprintMud = textures->Get("footprint_mud");
  footprintMoss = textures->Get("footprint_mossgrass");
}

void TaddoShared::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Pause and monster kills end here and never reach CritterMain; a loaded zone is handled here
  // and then passed on as well.
  if (number == kMessagePause) return;
  if (number == kMessageMonsterKilled) {
    if (Taddo* hero = GetTaddo()) hero->MaybeSayQuip(Taddo::kQuipMonsterKilled);
    return;
  }
  if (number == kMessageZoneLoaded) LoadFootprintTextures();
  CritterMain::HandleMessage(sender, number, argument);
}

void TaddoShared::OnAnimationEvent(const std::string& name, float a, float b, int32_t c) {
  Taddo* hero = GetTaddo();
  // Only as the event comes on.
  if (hero == nullptr || !(a > 0.0f) || b != 0.0f) return;
  if (name == "throw") {
    if (state == kStateThrow) ReleaseBoomerang();
  } else if (name == "trigger_footprint") {
    MakeFootprint(c);
  }
}

void TaddoShared::ReleaseBoomerang() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  // The link to the boomerang is used only while it is still a live child of the hero. The sound
  // below plays in either case.
  if (hero->boomerang != nullptr && hero->HasLiveChild(hero->boomerang)) {
    if (TorvaScript* script = hero->boomerang->GetScript()) script->HandleMessage(this, kMessageRelease, 0);
  }
  PlaySound("vboomthrow", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
}

// Takes the bone's origin into world space, sweeps a tiny sphere a short way down and reads the
// surface from the hit. Leaves no print when the bone is unknown, the foot is in the air or the
// ground is of another kind.
void TaddoShared::MakeFootprint(int32_t bone) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  Matrix4 local;
  if (!hero->GetBoneMatrix(local, bone)) return;
  Matrix4 world;
  hero->GetWorldMatrix(world);
  // The small lift lets the sweep start above ground that the foot just touches. Of the 0.05
  // probed, 0.048 then lies below the bone.
  const Vector3 foot = world.TransformPoint(local.TransformPoint(Vector3())) + Vector3(0.0f, kFootprintLift, 0.0f);
  RefHandle<CollisionHit> hit;
  const Vector3 below = foot - Vector3(0.0f, kFootprintProbe, 0.0f);
  if (!Collide(hit, foot, below, kFootprintRadius, hero, 0)->IsHit()) return;
  const uint32_t surface = hit->flags & kSurfaceBits;
  // The surface is a number held in four bits, so the whole field is compared. Testing single bits
  // would take 0x70000 for both mud and moss.
  if (surface != kSurfaceMud && surface != kSurfaceMoss) return;
  const TextureHandle& texture = surface == kSurfaceMud ? footprintMud : footprintMoss;
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  // Checked before the decal is made, so that none is left without a parent to hold it.
  if (scene == nullptr || scene->GetRoot() == nullptr) return;
  auto* print = new Decal(texture, kFootprintLifetime, kFootprintOpacity);
  // Where the sweep met the ground, not the sphere's centre.
  const Vector3 normal(hit->plane.x, hit->plane.y, hit->plane.z);
  const Vector3 at = foot + (below - foot) * hit->fraction - normal * kFootprintRadius;
  print->SetPosition(at + Vector3(0.0f, kFootprintAbove, 0.0f));
  // The square laid flat on the ground, then turned to his heading.
  Quaternion turn = hero->GetWorldRotation();
  turn.Multiply(Quaternion::FromAxisAngle(Vector3(1.0f, 0.0f, 0.0f), -0.5f * std::numbers::pi_v<float>));
  print->SetRotation(turn);
  *print->GetScale() = Vector3(kFootprintScale, kFootprintScale, kFootprintScale);
  // The scale was written straight through its pointer, so the world transform has to be marked
  // stale here.
  print->InvalidateWorldTransform();
  // Hung on the scene's root and not on the hero, so the print stays behind as he walks on.
  scene->GetRoot()->AddChild(print);
}

void TaddoShared::SetState(int32_t newState) {
  state = newState;
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (newState == kStatePickUp) {
    const CarriedObject* carried = hero->carriedObject;
    // Either the object's own flag or its kind makes it heavy; with nothing in his hands the light
    // clip is played.
    const bool heavy = carried != nullptr && (carried->heavy || (carried->kind & kCritterHeavy) != 0);
    PlayClipOnce(*hero, heavy ? "taddo_pickupobject" : "taddo_pickupobject_light");
  } else if (newState == kStatePutDown) {
    PlayClipOnce(*hero, "taddo_dropobject");
  }
}

bool IsBelowTheWorld(const Vector3& point) {
  // How far below the world's lowest triangle a fall has no floor left to meet.
  constexpr float kEndlessFallDepth = 10.0f;
  TorvaEngine* engine = TorvaEngine::Instance();
  const CollisionBsp* tree = engine != nullptr ? engine->GetWorldCollisionTree() : nullptr;
  Vector3 min;
  Vector3 max;
  // With the lowest geometry at y = -20, a point at -30.5 is below the world and one at exactly
  // -30 is not. No engine, tree or bounds gives false.
  return tree != nullptr && tree->GetBounds(min, max) && point.y < min.y - kEndlessFallDepth;
}
