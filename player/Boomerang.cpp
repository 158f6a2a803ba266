/*
 * Runs a thrown object through rest and flight, with Update choosing the branch each frame. At
 * rest the node is hidden and follows the hero; messages start the throw and then release it, when
 * Throw moves the node from the hero to the scene root. From there distanceLeft steers: at 0 or
 * above FlyOut moves it, below 0 FlyBack does, until ReturnToHero makes it the hero's child again.
 * A hook found at the release replaces the free flight with a direct one that ends by starting the
 * swing script. A second script dresses up the pickup that teaches the power.
 */
#include "player/Boomerang.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "core/HeroInterface.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/SwingHookTarget.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoMain.h"
#include "player/TaddoSwing.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/RootNode.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/CollisionQueries.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_NODE_TYPE(Boomerang);
TORVA_REGISTER_SCRIPT(BoomerangMain);

namespace {

// The same number as potion_boomerangMain::kPowerIndex: the power the jug teaches is the one
// Update asks for, so the two must change together.
constexpr int32_t kBoomerangPower = 2;
constexpr int32_t kSwingEvent = 40;
constexpr float kStartSweepRadius = 0.05f;

TorvaSceneNode* SceneRoot() {
  TorvaEngine* engine = TorvaEngine::Instance();
  SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr;
  return scene != nullptr ? scene->GetRoot() : nullptr;
}

bool IsMainOnTop(const Taddo& hero) { return dynamic_cast<TaddoMain*>(hero.GetTopScript()) != nullptr; }

// False when the engine, the manager or the camera is missing, and while another camera is active;
// Update then does not offer the boomerang to his hand.
bool IsHeroCameraCurrent() {
  TorvaEngine* engine = TorvaEngine::Instance();
  const CameraManager* cameras = GetCameraManager();
  if (engine == nullptr || cameras == nullptr) return false;
  TorvaCamera* hero = cameras->FindCamera("taddocam");
  return hero != nullptr && engine->GetActiveCamera() == hero;
}

}  // namespace

// Starts hidden, without collision and at the origin. It stays there until the hero has the power,
// because Update does nothing before that.
BoomerangMain::BoomerangMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  spinClip = FindHeroClip("boomerangPin_Airspin");
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->SetCollisionEnabled(false);
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->ClearAnimation();
  node->SetWorldPosition(Vector3());
  state = kAtRest;
}

BoomerangMain::~BoomerangMain() = default;

// Looked up afresh on each call, so no pointer to the hero is kept between frames; null when there
// is no manager or its hero is not a Taddo.
Taddo* BoomerangMain::GetHero() {
  CritterManager* critters = GetCritterManager();
  return critters != nullptr ? dynamic_cast<Taddo*>(critters->GetHero()) : nullptr;
}

Boomerang* BoomerangMain::GetBoomerang() const { return dynamic_cast<Boomerang*>(GetNode()); }

// Only rest has work attached: the spin stops and the node goes to the origin, from where Update's
// rest branch brings it to the hero. Any other value is just stored.
void BoomerangMain::SetState(int32_t newState) {
  if (newState == kAtRest) {
    if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->ClearAnimation();
    GetNode()->SetWorldPosition(Vector3());
  }
  state = newState;
}

// The link is cleared as well, because Throw starts a new loop only when it finds none.
void BoomerangMain::StopFlightSound() {
  if (TorvaSceneNode* sound = flightSound.Get()) sound->Destroy();
  flightSound.Clear();
}

void BoomerangMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Taddo* hero = GetHero();
  TorvaSceneNode* node = GetNode();
  switch (number) {
    case kMessagePickedUp:
      if (auto* model = dynamic_cast<GatorNode*>(node)) model->ClearAnimation();
      return;
    case kMessagePutDown:
      return;
    case kMessageUseQuery:
      if (argument.PointsTo<bool>()) {
        // Answers yes only while the hero carries this very node and it is not in flight.
        argument.WriteBool(hero != nullptr && static_cast<TorvaSceneNode*>(hero->carriedObject) == node &&
                           state == kAtRest);
      }
      return;
    case kMessageStartThrow:
      // A second attack during a flight is ignored here, so a throw cannot restart before the
      // boomerang is back.
      if (state != kAtRest || hero == nullptr) return;
      if (auto* main = dynamic_cast<TaddoMain*>(hero->GetTopScript())) {
        // This only puts the hero into his throw; the node leaves him later, when kMessageRelease
        // calls Throw.
        main->SetThrowState();
        node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      }
      return;
    case kMessageRelease:
      if (sender != nullptr && sender->GetNode() != nullptr) Throw(sender->GetNode());
      return;
    case kMessageHookQuery:
      if (argument.PointsTo<TorvaSceneNode*>()) argument.Write<TorvaSceneNode*>(hook.Get());
      return;
    default:
      CarriedObjectMain::HandleMessage(sender, number, argument);
  }
}

// Ends a flight from any point, whether FlyBack reached the hero or Update found him dying or
// falling. The order matters: effects are let go first, then the node is rejoined to the hero,
// then his script is told, and only after that is the hook forgotten, so a hook query made while
// the message is handled still gets an answer.
void BoomerangMain::ReturnToHero() {
  Taddo* hero = GetHero();
  Boomerang* boomerang = GetBoomerang();
  TorvaSceneNode* node = GetNode();
  StopFlightSound();
  // The links hold the path from the root: the trail is let go before the move.
  if (auto* effect = dynamic_cast<FireFlyNode*>(trail.Get())) {
    effect->StopEmitting();
    effect->SetRemoveWhenDone(true);
  }
  trail.Clear();
  // Back at his side before his hands hear of it: his hold on what he carries reads only
  // his own children, and the throw took it from him.
  KeepAtHeroSide(hero);
  SetState(kAtRest);
  if (hero != nullptr && boomerang != nullptr && hero->carriedObject == boomerang) {
    boomerang->attached = true;
    if (TorvaScript* top = hero->GetTopScript(); dynamic_cast<TaddoMain*>(top) != nullptr) {
      TorvaScript::Deliver(*top, this, TaddoMain::kMessageBoomerangBack, 0);
    }
  }
  // Let go of there, it stays at his side all the same.
  KeepAtHeroSide(hero);
  hook.Clear();
  // Throw switched this off for the length of the flight; it comes back only if he has enough
  // beads, for example 10 beads against a whammyBeads of 10.
  if (hero != nullptr) hero->SetWhammyReady(hero->fields.beads >= GetGlobals().whammyBeads);
  if (auto* critter = dynamic_cast<Critter*>(node)) critter->SetDrawModeEnabled(false);
  node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

// Does nothing when the node is already his child, so ReturnToHero can call it both before and
// after the message.
void BoomerangMain::KeepAtHeroSide(Taddo* hero) {
  TorvaSceneNode* node = GetNode();
  if (hero == nullptr || node->GetParent() == hero) return;
  node->Detach();
  hero->AddChild(node);
}

void BoomerangMain::Throw(TorvaSceneNode* thrower) {
  const Globals& globals = GetGlobals();
  auto* critter = dynamic_cast<Critter*>(thrower);
  TorvaSceneNode* node = GetNode();
  // The tuning value is in degrees and the search takes radians: 45 becomes about 0.785.
  const float halfAngle = static_cast<float>(globals.boomerangSearchangle) / 180.0f * std::numbers::pi_v<float>;
  TorvaSceneNode* target = SwingHookTargetList::FindNearestInCone(thrower, globals.boomerangDistance, halfAngle);

  node->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
  node->Detach();
  if (TorvaSceneNode* root = SceneRoot()) root->AddChild(node);

  const float height = critter != nullptr ? critter->GetHeight() : 0.0f;
  const float radius = critter != nullptr ? critter->GetRadius() : 0.0f;
  Vector3 forward;
  thrower->GetWorldForward(forward);
  const Vector3 start = thrower->GetWorldPosition();
  // The start point is swept from the thrower's position to half his height and one radius ahead,
  // and stops where the sweep hits, so a throw made close to a wall does not begin beyond it. With
  // height 2, radius 0.5 and forward +z the offset is (0, 1, 0.5); a hit at fraction 0.5 leaves
  // (0, 0.5, 0.25).
  const Vector3 end = start + Vector3(0.0f, 0.5f * height, 0.0f) + forward * radius;
  RefHandle<CollisionHit> hit;
  Collide(hit, start, end, kStartSweepRadius, thrower, 0);
  node->SetWorldPosition(start + (end - start) * hit->fraction);

  if (Boomerang* boomerang = GetBoomerang()) boomerang->attached = false;
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(spinClip, true, false);
  returnSoundStarted = false;

  auto* self = dynamic_cast<Critter*>(node);
  Vector3 direction = forward;
  hook = target;
  if (target != nullptr) {
    // The aim is fixed here and not corrected in flight; FlyOut makes up for a hook that moved by
    // placing the node on it at arrival. A hook 15 away with a depart speed of 10 is reached at 30
    // per second, in half a second.
    const Vector3 toHook = target->GetWorldPosition() - node->GetWorldPosition();
    distanceLeft = std::sqrt(toHook.LengthSquared());
    outboundSpeed = globals.boomerangDepartSpeed * 3.0f;
    returnSpeed = globals.boomerangReturnSpeed * 3.0f;
    direction = distanceLeft > 0.0f ? toHook * (1.0f / distanceLeft) : Vector3();
  } else {
    distanceLeft = globals.boomerangDistance;
    outboundSpeed = globals.boomerangDepartSpeed;
    returnSpeed = globals.boomerangReturnSpeed;
  }
  // The velocity field holds a direction of length 1, or zero when the node is already on the
  // hook. FlyOut multiplies it by outboundSpeed, so a speed must not be stored here.
  if (self != nullptr) self->velocity = direction;

  if (flightSound.Get() == nullptr) flightSound = CreateSoundNode("vboomthrow", SoundFlags::kLoop, node, true);
  if (trail.Get() == nullptr) {
    if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
      if (FireFlyNode* effect = particles->CreateEffect("", "boomerangTrail", true)) {
        effect->Detach();
        node->AddChild(effect);
        trail = effect;
      }
    }
  }
  state = kFlying;
  if (Taddo* hero = GetHero()) hero->SetWhammyReady(false);
}

void BoomerangMain::Update() {
  Taddo* hero = GetHero();
  TorvaSceneNode* node = GetNode();
  // Without the power nothing below runs, neither the hand-over nor the flight.
  if (hero == nullptr || !hero->HasPower(kBoomerangPower)) return;
  if (state == kFlying && (hero->fallingToDoom || hero->health <= 0)) {
    ReturnToHero();
    return;
  }
  const bool throwHeld = TaddoMain::IsHoverHeld();
  // Offered only to empty hands, with the hero under control, the button held, his main script on
  // top and his own camera active.
  if (state == kAtRest && hero->carriedObject == nullptr && hero->controlEnabled && throwHeld) {
    if (TorvaScript* top = hero->GetTopScript(); dynamic_cast<TaddoMain*>(top) != nullptr && IsHeroCameraCurrent()) {
      TorvaScript::Deliver(*top, this, TaddoMain::kMessageTakeInHand, node);
    }
  }
  if (state == kAtRest) {
    node->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
    Boomerang* boomerang = GetBoomerang();
    // The reverse of the offer above: once the button is let go, control is lost or another script
    // is on top, the top script is told to drop it.
    if (boomerang != nullptr && hero->carriedObject == boomerang && boomerang->attached &&
        !(hero->controlEnabled && throwHeld && IsMainOnTop(*hero))) {
      if (TorvaScript* top = hero->GetTopScript()) TorvaScript::Deliver(*top, this, TaddoMain::kMessageDrop, 0);
    }
    node->SetWorldPosition(hero->GetWorldPosition());
    return;
  }

  const float dt = GatorNode::GetClock().GetStep();
  if (tingCooldown > 0.0f) tingCooldown -= dt;
  // While hidden in flight it rides at half the hero's height and distanceLeft stands still.
  if (node->TestFlags(TorvaSceneNode::kFlagHidden)) {
    node->SetWorldPosition(hero->GetWorldPosition() + Vector3(0.0f, 0.5f * hero->GetHeight(), 0.0f));
    return;
  }
  // Exactly 0 still counts as outbound; FlyOut writes -1 when it wants the way back.
  if (distanceLeft >= 0.0f) {
    FlyOut(*hero, dt);
  } else {
    FlyBack(*hero, dt);
  }
}

void BoomerangMain::FlyOut(Taddo& hero, float dt) {
  TorvaSceneNode* node = GetNode();
  auto* self = dynamic_cast<Critter*>(node);
  Vector3 direction = self != nullptr ? self->velocity : Vector3();
  const float step = outboundSpeed * dt;
  Vector3 motion = direction * step;
  const Vector3 position = node->GetWorldPosition();
  // Where the hook is as this frame starts: a moving hook may carry the rope along.
  TorvaSceneNode* target = hook.Get();
  // A hook destroyed in flight leaves a free throw.
  if (target == nullptr && hook.IsSet()) hook.Clear();
  const Vector3 hookAt = target != nullptr ? target->GetWorldPosition() : Vector3();

  // Only a free throw is tested against walls; one bound for a hook passes through whatever lies
  // between.
  if (target == nullptr) {
    RefHandle<CollisionHit> hit;
    Collide(hit, position, position + motion, 0.0f, node, 0);
    if (hit->IsHit()) {
      motion = motion * hit->fraction;
      // Limits the sound to about four a second when the boomerang rattles in a corner; the hit
      // effect has no such limit.
      if (tingCooldown <= 0.0f) {
        PlaySound("boomerang_ting", 0, node, false, 0.0f, 0.0f);
        tingCooldown = kTingInterval;
      }
      if (TorvaParticleManager* particles = TorvaParticleManager::Get()) {
        particles->SpawnEffectAt("boomerangHit", position + motion);
      }
      const Vector3 normal(hit->plane.x, hit->plane.y, hit->plane.z);
      // Both terms point into the wall and the negative scale below turns their sum round, so the
      // boomerang comes back off it. Motion (1, -1, 0) against normal (0, 1, 0) sums to (3, -5, 0)
      // and leaves along (-3, 5, 0), brought to length 1.
      const Vector3 bounce = motion * 3.0f + normal * (2.0f * normal.Dot(motion));
      const float length = std::sqrt(bounce.LengthSquared());
      // A hit at the very start leaves no motion to reflect: straight back.
      direction = length > 0.0f ? bounce * (-1.0f / length) : -direction;
      if (self != nullptr) self->velocity = direction;
    }
  }
  node->SetWorldPosition(position + motion);
  // The whole step is charged even when a wall cut the motion short, so bounces do not lengthen a
  // flight: distance 10 at speed 20 turns back after half a second.
  distanceLeft -= step;

  if (target != nullptr && distanceLeft <= 0.0f) {
    bool caught = false;
    // The speed doubles as a mark of arrival: setting it to 0 keeps the count, the script push and
    // the achievement event to once a throw.
    if (outboundSpeed != 0.0f) {
      ++swingCount;
      outboundSpeed = 0.0f;
      if (TorvaScript* swing = hero.PushStateScript("TaddoSwing")) {
        caught = true;
        TorvaScript::Deliver(*swing, this, TaddoSwing::kMessageSwingCount, &swingCount);
      }
      if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kSwingEvent, 1);
    }
    distanceLeft = 0.0f;
    // Asked again because the calls above run other scripts, which can end the flight; a node
    // already back with the hero must not be moved to the hook.
    if (state == kFlying) {
      node->SetWorldPosition(hookAt);
      if (self != nullptr) self->velocity = Vector3();
      // A hero busy elsewhere cannot swing: it comes back rather than hang on the hook.
      if (!caught) {
        hook.Clear();
        distanceLeft = -1.0f;
      }
    }
  }
}

// Homes in on where the hero is now, so he may move during the return, and tests no walls on the
// way.
void BoomerangMain::FlyBack(Taddo& hero, float dt) {
  TorvaSceneNode* node = GetNode();
  // Swaps the outbound loop for the return loop once a throw; Throw resets the flag.
  if (!returnSoundStarted) {
    StopFlightSound();
    flightSound = CreateSoundNode("vboomret", SoundFlags::kLoop, node, true);
    returnSoundStarted = true;
  }
  const Vector3 v = hero.GetWorldPosition() - node->GetWorldPosition();
  const float step = returnSpeed * dt;
  const float length = std::sqrt(v.LengthSquared());
  // A step that would pass him ends the flight. At speed 10 and dt 0.05 the step is 0.5: from 0.4
  // away it is home, from 2 away it covers a quarter of the gap.
  if (step > length) {
    ReturnToHero();
    return;
  }
  node->SetWorldPosition(node->GetWorldPosition() + v * (step / length));
}

TORVA_REGISTER_SCRIPT(potion_boomerangMain);

// The base constructor runs first, so this replaces the look it gave: children go, the model is
// swapped if there is a cache, and the second animation is emptied.
potion_boomerangMain::potion_boomerangMain(TorvaSceneNode* node) : PotionOfKnowledgeMain(node) {
  powerIndex = kPowerIndex;
  node->DestroyChildren();
  if (auto* model = dynamic_cast<GatorNode*>(node)) {
    if (ModelCache* cache = GetModelCache()) model->SetModel(cache->Get("boomerangPin_base"));
    model->SetAnimation(FindHeroClip("boomerangPin_airspin"), true, false);
    model->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  }
}

void potion_boomerangMain::Activate() {
  CoreServices::GetHero().QueueVoiceLine("zumbo_bm_gt_01", "");
  PotionOfKnowledgeMain::Activate();
}
