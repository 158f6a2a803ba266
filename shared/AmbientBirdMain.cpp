/*
 * Runs a small ground bird as a state machine. Walking and idling alternate until IsScared sends
 * the bird into its fly-away clip; after that it waits hidden at home until MayReturn lets it land
 * and walk again. Update makes the per-frame decisions, while the walk timer and the end of
 * one-shot clips drive the other transitions. Each transition goes through SetState, which picks
 * the clip, the steering mode and the node's visibility.
 */
#include "shared/AmbientBirdMain.h"

#include <cmath>
#include <vector>
#include <numbers>

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaCamera.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(AmbientBirdMain);

namespace {

constexpr int32_t kWalkTimer = 0;

// A fraction in [0, 1).
float RandomFraction() { return static_cast<float>(NextRandom() % 65536u) / 65536.0f; }

}  // namespace

// The clip lists and home must be filled before SetState(kStateWalk), which draws a walk clip and
// measures the distance from home.
AmbientBirdMain::AmbientBirdMain(TorvaSceneNode* node) : CritterMain(node) {
  CollectNumberedAnimations(landingClips, "ambientBird_landing", "%s%003i", 1);
  CollectNumberedAnimations(flyAwayClips, "ambientBird_flyaway", "%s%003i", 1);
  CollectNumberedAnimations(walkClips, "ambientBird_walk", "%s%003i", 1);
  CollectNumberedAnimations(idleClips, "ambientBird_idle", "%s%003i", 1);
  speed = 0.2f;
  turnRate = 4.0f;
  patrolRadius = 0.25f;
  ledgeCheck = true;
  if (node != nullptr) home = node->GetWorldPosition();
  SetState(kStateWalk);
  EnableUpdate();
}

// The idle, landing and fly-away states end only when their clip does, so a missing one-shot clip
// posts the finish message itself. A looped walk needs none, because its timer ends it.
void AmbientBirdMain::PlayNext(ClipList& bag, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || bag.empty()) {
    // A bird without the clip moves on as if it had played.
    if (!loop) PostMessage(ScriptMessage::kAnimationFinished);
    return;
  }
  model->SetAnimation(TakeNextShuffledHandle(bag), loop, false);
}

void AmbientBirdMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  Critter* critter = GetCritter();
  switch (newState) {
    case kStateIdle:
      mode = kModeNone;
      PlayNext(idleClips, false);
      break;
    case kStateWalk:
      PlayNext(walkClips, true);
      mode = kModeWander;
      if (critter != nullptr) {
        Vector3 offset = critter->GetWorldPosition() - home;
        offset.y = 0.0f;
        // A new random heading is chosen only within patrolRadius of home, measured without
        // height; farther out the old heading is left alone.
        if (offset.LengthSquared() <= patrolRadius * patrolRadius) {
          // Maps the fraction to [-pi, pi): 0.75 gives half of pi, a quarter turn from the current
          // facing.
          const float angle = (RandomFraction() * 2.0f - 1.0f) * std::numbers::pi_v<float>;
          const Vector3 forward = critter->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
          heading = Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), angle).Rotate(forward);
        }
      }
      // The walk lasts from 1.5 to just under 2.5.
      PostTimedMessage(kWalkTimer, 1.5f + RandomFraction(), false);
      break;
    case kStateFlyAway:
      mode = kModeNone;
      if (critter != nullptr) critter->SetRotation(critter->homeRotation);
      PlayNext(flyAwayClips, false);
      break;
    case kStateLand:
      if (critter != nullptr) critter->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
      PlayNext(landingClips, false);
      break;
    case kStateGone:
      mode = kModeNone;
      CancelTimedMessage(kWalkTimer);
      if (critter != nullptr) {
        // The bird goes home before it waits, so MayReturn measures distances from the landing
        // spot.
        critter->ResetToHome();
        critter->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
      }
      break;
    default:
      break;
  }
}

void AmbientBirdMain::OnAnimationFinished() {
  if (state == kStateIdle || state == kStateLand) {
    SetState(kStateWalk);
  } else if (state == kStateFlyAway) {
    SetState(kStateGone);
  }
}

void AmbientBirdMain::OnTimer(int32_t id) {
  // Being scared does not cancel the walk timer in SetState, so a late one must be ignored unless
  // the bird is still walking.
  if (id == kWalkTimer && state == kStateWalk) SetState(kStateIdle);
}

void AmbientBirdMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageSendAway) {
    SetState(kStateGone);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

bool AmbientBirdMain::IsScared() const {
  const Critter* critter = GetCritter();
  const CritterManager* manager = GetCritterManager();
  if (critter == nullptr || manager == nullptr) return false;
  const Critter* hero = manager->GetHero();
  const auto* taddo = dynamic_cast<const Taddo*>(hero);
  const std::string vehicle = taddo != nullptr ? ToLower(taddo->fields.vehicle) : std::string();
  std::vector<Critter*> near;
  manager->CollectCrittersNear(const_cast<Critter*>(critter)->GetWorldPosition(), scareRadius, near);
  for (const Critter* other : near) {
    if (other == critter) continue;
    // The vehicle is matched by name without regard to case; the empty check keeps a hero without
    // a vehicle from matching a nameless critter.
    if (other == hero || (!vehicle.empty() && ToLower(other->GetName()) == vehicle) ||
        other->kind == kCritterCreature) {
      return true;
    }
  }
  return false;
}

// The camera's distance counts height but the hero's does not, so a hero high above the bird is
// still near. fromBird points from the bird to the camera, so a positive dot product means the
// camera faces away: with the bird at the origin, the eye at z = 5 and a view along +z, it is 5,
// and 25 exceeds the default 16.
bool AmbientBirdMain::MayReturn() const {
  Critter* critter = GetCritter();
  TorvaEngine* engine = TorvaEngine::Instance();
  TorvaCamera* camera = engine != nullptr ? engine->GetActiveCamera() : nullptr;
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (critter == nullptr || camera == nullptr || hero == nullptr) return false;
  const Vector3 bird = critter->GetWorldPosition();
  const Vector3 eye = camera->GetWorldPosition();
  const Vector3 fromBird = eye - bird;
  Vector3 toHero = hero->GetWorldPosition() - bird;
  toHero.y = 0.0f;
  const float far = returnDistance * returnDistance;
  const Vector3 ahead = camera->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
  return fromBird.LengthSquared() > far && toHero.LengthSquared() > far && ahead.Dot(fromBird) > 0.0f;
}

void AmbientBirdMain::Update() {
  if (state == kStateIdle || state == kStateWalk) {
    if (IsScared()) {
      SetState(kStateFlyAway);
      // Leaves before steering, so the bird takes no step in the frame it is scared.
      return;
    }
    if (state == kStateWalk) {
      UpdateSteering();
      if (Critter* critter = GetCritter()) MoveNode(critter->GetGravity());
    }
  } else if (state == kStateGone && MayReturn()) {
    SetState(kStateLand);
  }
}
