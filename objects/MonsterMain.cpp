/*
 * Turns messages and collisions into a monster's damage, knockback, drops and death. HandleMessage
 * sends a hit to OnHit, which looks up the damage record and leaves its results in health,
 * reactionClip and the knockback fields for the creature's own update to act on. Nothing here
 * kills the monster when health reaches 0; the drops come only when a death message with argument
 * 0 arrives. A whammy hold puts WaitForWhammyMain over the monster until a resume. The clip and
 * model lists are filled by the CollectNumbered functions and consumed one shuffled entry at a
 * time.
 */
#include "objects/MonsterMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>

#include "core/AchievementsManager.h"
#include "core/HeroInterface.h"
#include "core/RandomFloatInRange.h"
#include "foundation/CoreSystem.h"
#include "foundation/math/MathFunctions.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "objects/MonsterGiblets.h"
#include "objects/ShuffleBags.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"
#include "world/AnimationInstance.h"
#include "world/collision/CollisionHit.h"

TORVA_REGISTER_SCRIPT(WaitForWhammyMain);

namespace {

constexpr float kKnockbackSeconds = 0.5f;
constexpr float kDiagonal = 0.70710677f;

// Without a critter manager the caller gets a default record, so callers need no null check.
DamageRecord LookUpDamage(const std::string& type, std::string_view attack) {
  CritterManager* manager = GetCritterManager();
  return manager != nullptr ? manager->GetDamageRecord(type, attack) : DamageRecord();
}

std::shared_ptr<AchievementsManager> Achievements() { return AchievementsManager::GetInstance(); }

// health - int(damage x factor), truncated toward zero; a product or a difference
// beyond the 32-bit range saturates instead of wrapping.
int32_t HealthAfterDamage(int32_t health, int32_t damage, float factor) {
  // Health 10, damage 3 and factor 1.5 give a product of 4.5, of which 4 is taken, leaving 6. A
  // double holds every 32-bit integer exactly, so the clamping below loses nothing.
  double product = static_cast<double>(damage) * static_cast<double>(factor);
  // A NaN counts as no damage; converting it to an integer would be undefined.
  if (std::isnan(product)) product = 0.0;
  const double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
  const double taken = std::trunc(std::fmax(-limit - 1.0, std::fmin(product, limit)));
  const double result = static_cast<double>(health) - taken;
  return static_cast<int32_t>(std::fmax(-limit - 1.0, std::fmin(result, limit)));
}

// The horizontal direction from the node to the hero, not normalised; false without
// a hero.
bool HorizontalToHero(TorvaSceneNode* node, Vector3& d) {
  Critter* hero = GetCritterManagerInterface().GetHero();
  if (hero == nullptr || node == nullptr) return false;
  d = hero->GetWorldPosition() - node->GetWorldPosition();
  // Without the height difference, a facing built from this vector stays level.
  d.y = 0.0f;
  return true;
}

AnimationCache* GetAnimations() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr;
}

// With the format "%s%003i", base "walk" and first 1, this probes walk001, walk002 and so on; if
// walk003 is missing, it stops there and then tries plain walk. Entries already in the list are
// kept and shuffled together with the new ones.
template <class Handle, class Cache>
void CollectNumbered(std::deque<Handle>& list, Cache* cache, std::string_view baseName, const char* format,
                     int32_t first) {
  if (cache == nullptr || format == nullptr) return;
  const std::string base(baseName);
  // The numbered names are probed until one is missing, so that one's miss is expected;
  // so is the plain name's once some numbered one was found. Only a set with none misses.
  const bool report = cache->reportMissing;
  cache->reportMissing = false;
  const size_t before = list.size();
  char name[512];
  for (int32_t n = first;; ++n) {
    const int written = std::snprintf(name, sizeof name, format, base.c_str(), n);
    // A name cut off at the buffer's end could match some other asset, so an overlong name ends
    // the search.
    if (written < 0 || static_cast<size_t>(written) >= sizeof name) break;
    Handle found = cache->Get(name);
    if (!found) break;
    list.push_back(found);
    // Leaves before the increment could overflow.
    if (n == std::numeric_limits<int32_t>::max()) break;
  }
  // The size is compared with the one at entry, so entries from an earlier call do not hide a set
  // that found nothing.
  cache->reportMissing = report && list.size() == before;
  if (Handle found = cache->Get(base)) list.push_back(found);
  // The cache is shared, so its reporting flag goes back to what it was on entry.
  cache->reportMissing = report;
  ShuffleHandles(list);
}

}  // namespace

MonsterMain::MonsterMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterCreature;
    critter->pausable = true;
    critter->keepAfterDeath = true;
    critter->skipFilteredTriangles = true;
  }
  if (node != nullptr) home = node->GetWorldPosition();
}

MonsterMain::~MonsterMain() = default;

void MonsterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageHit:
      OnHit(argument);
      return;
    case kMessageWhammyHold:
      OnWhammyHold();
      return;
    case kMessageResume:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
        // The remembered swaps are put back before CritterMain handles the resume.
        for (const auto& [texture, replacement] : textureSwaps) model->SetTextureSwapByName(texture, replacement);
      }
      CritterMain::HandleMessage(sender, number, argument);
      return;
    case kMessageWater: {
      Critter* critter = GetCritter();
      PlaySound("vsplash", 8, GetNode(), false, 0.0f, 0.0f);
      // Health becomes 0, or the maximum itself when that is zero or negative, so it does not end
      // up above maxHealth.
      if (critter != nullptr) critter->health = critter->maxHealth > 0 ? 0 : critter->maxHealth;
      // The call is virtual, so a derived creature hears of the death as well. The argument -1
      // keeps OnDeath from running, so drowning drops nothing.
      HandleMessage(this, kMessageDeath, -1);
      if (critter != nullptr) critter->Kill(false);
      return;
    }
    case kMessageDeath:
      if (argument.AsInt() == 0) OnDeath();
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
  }
}

void MonsterMain::OnHit(MessageArgument argument) {
  // Only a record may arrive here; a plain number in the word is no hit.
  if (!argument.PointsTo<HitInfo>()) return;
  const HitInfo& info = *argument.As<const HitInfo>();
  Critter* critter = GetCritter();
  if (critter == nullptr) return;

  // This is a local copy, since a killing hand attack replaces its knockback range further down.
  DamageRecord rec = LookUpDamage(critter->GetTypeName(), info.attackKind);
  // A negative damage in the table stands for all the health that is left. The factor still
  // applies: at health 10, factor 1 kills, while factor 0.5 takes 5.
  const int32_t damage = rec.damage < 0 ? critter->health : rec.damage;
  const int32_t newHealth = HealthAfterDamage(critter->health, damage, info.damageFactor);
  // A negative factor raises health, so the result is capped at the maximum.
  critter->health = std::min(newHealth, critter->maxHealth);
  // A killing hit pays nothing here; its beads come from the "death" record in OnDeath.
  if (dropsOnHit && newHealth > 0) DropBeads(rec.beads);

  bool handAttack = false;
  bool spin = false;
  ClipHandle clip;
  // Compares just the first five characters, so any attack kind that begins with "punch" matches.
  if (info.attackKind.compare(0, 5, "punch") == 0) {
    clip = TakeNextShuffledHandle(punchReactionClips);
    handAttack = true;
  } else if (info.attackKind == "spin") {
    clip = TakeNextShuffledHandle(spinReactionClips);
    handAttack = true;
    spin = true;
  } else if (info.attackKind == "headslam") {
    clip = TakeNextShuffledHandle(headslamReactionClips);
  } else {
    clip = TakeNextShuffledHandle(punchReactionClips);
  }
  // When no clip was found, the previous reactionClip stays in place.
  if (clip) reactionClip = clip;

  if (newHealth <= 0) {
    if (handAttack) {
      // A monster killed by hand is thrown by the range of the "death" record instead of the
      // attack's own, and a hand death clip, if there is one, replaces the reaction chosen above.
      const DamageRecord death = LookUpDamage(critter->GetTypeName(), "death");
      rec.knockbackmin = death.knockbackmin;
      rec.knockbackmax = death.knockbackmax;
      if (ClipHandle deathClip = TakeNextShuffledHandle(handDeathClips)) reactionClip = deathClip;
    } else {
      // Any other kill clears the clip, so the creature's update does not find a stale reaction.
      reactionClip = ClipHandle();
    }
    if (spin) Achievements()->OnGameEvent(kEventSpinKill, 1);
  }
  // A minimum of 0 means no push at all, even if the maximum is larger; a reversed range is
  // ignored too.
  if (rec.knockbackmin > 0.0f && rec.knockbackmax >= rec.knockbackmin) {
    StartKnockback(RandomFloatInRange(rec.knockbackmin, rec.knockbackmax));
  }
}

void MonsterMain::OnWhammyHold() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  const Critter* critter = GetCritter();
  // A hidden, paused or dead monster gets no waiter, so later messages still reach its own script.
  if (model == nullptr || IsPaused() || model->TestFlags(TorvaSceneNode::kFlagHidden)) return;
  if (critter != nullptr && critter->health <= 0) return;
  const ClipHandle clip = TakeNextShuffledHandle(whammyHoldClips);
  model->SetAnimation(clip, true, false);
  // The second animation is cleared so that only the hold clip drives the model.
  model->SetSecondAnimation(ClipHandle(), false, false);
  if (const AnimationInstanceRef instance = model->GetAnimation()) {
    // Monsters held together do not move in step.
    if (clip) instance->SetTime(RandomFloatInRange(0.0f, clip->GetDuration()));
  }
  model->AttachScriptByName("WaitForWhammyMain");
}

void MonsterMain::OnDeath() {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  const DamageRecord rec = LookUpDamage(critter->GetTypeName(), "death");
  DropBeads(rec.beads);
  PlaySound("monsterpoof", 0, critter, false, 0.0f, 0.0f);
  for (int32_t i = 0; i < rec.motes; ++i) {
    Critter* mote = critter->SpawnDustMote();
    // The first mote keeps the velocity it was spawned with. Each later one is thrown level in a
    // random direction at a speed of 1 to 2, so a record with 3 motes leaves one in place and
    // scatters two.
    if (i == 0) continue;
    const float speed = 1.0f + RandomFloatInRange(0.0f, 1.0f);
    const float angle = RandomFloatInRange(0.0f, 1.0f) * 2.0f * std::numbers::pi_v<float>;
    if (mote != nullptr) mote->velocity = Vector3(speed * std::sin(angle), 0.0f, speed * std::cos(angle));
  }
  Achievements()->OnGameEvent(kEventMonsterKilled, 1);
}

void MonsterMain::DropBeads(const int32_t (&beads)[3]) {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  // The array index is the bead kind: {2, 0, 1} asks for two of kind 0, none of kind 1 and one of
  // kind 2.
  for (int32_t kind = 0; kind < 3; ++kind) critter->SpawnDrops(beads[kind], kind);
}

void MonsterMain::OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) {
  if (hit != nullptr && (hit->flags & kKillSurface) != 0) {
    // From here MonsterFall moves the node, so this script's updates and pending timers must stop
    // or they would work against the fall. The early return also skips the hero bump and
    // CritterMain's handling.
    DisableUpdate();
    CancelAllTimedMessages();
    if (TorvaSceneNode* node = GetNode()) node->AttachScriptByName("monsterfall");
    return;
  }
  if (other != nullptr && other == GetCritterManagerInterface().GetHero()) OnTouchHero(flag, other, hit);
  CritterMain::OnCollision(flag, other, hit);
}

// The mover may be anything; OnTouchHero itself checks that it is the hero.
void MonsterMain::OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) {
  OnTouchHero(flag, mover, hit);
}

void MonsterMain::OnTouchHero(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  const Critter* critter = GetCritter();
  if (critter == nullptr || critter->health <= 0) return;
  if (other == nullptr || other != GetCritterManagerInterface().GetHero()) return;
  SendHeroBump();
}

// Needs a critter, which OnTouchHero has checked. The record lives on the stack and is valid only
// during the ReceiveHit call.
void MonsterMain::SendHeroBump() {
  HitInfo bump;
  bump.source = GetCritter()->GetTypeName();
  bump.attackKind = "bump";
  CoreServices::GetHero().ReceiveHit(this, bump);
}

// Only adds the effects. The monster's own node stays, and removing or hiding it is left to the
// caller.
void MonsterMain::Explode() {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  const Vector3 at = node->GetWorldPosition();
  SpawnMonsterDeathEffect(at);
  SpawnMonsterGiblets(GetClip(kModelGiblet), node);
}

Vector3 MonsterMain::GetFrontDirection() { return Vector3(0.0f, 0.0f, 1.0f); }
Vector3 MonsterMain::GetRightFrontDirection() { return Vector3(kDiagonal, 0.0f, kDiagonal); }
Vector3 MonsterMain::GetLeftFrontDirection() { return Vector3(-kDiagonal, 0.0f, kDiagonal); }
float MonsterMain::GetFacingThreshold() { return 0.9f; }

// Facing the hero first is what makes the push lead away from him, since UpdateKnockback moves the
// monster backwards. Without a hero, or with him straight above or below, the old facing is kept.
// A new push replaces one still running.
void MonsterMain::StartKnockback(float speed) {
  TorvaSceneNode* node = GetNode();
  Vector3 d;
  if (HorizontalToHero(node, d) && (d.x != 0.0f || d.z != 0.0f)) {
    d = d * ReciprocalSqrtFast(d.LengthSquared());
    node->SetRotation(Quaternion::FromDirection(d));
  }
  knockbackTime = kKnockbackSeconds;
  knockbackSpeed = speed;
}

void MonsterMain::UpdateKnockback() {
  if (!(knockbackTime > 0.0f)) return;
  Critter* critter = GetCritter();
  knockbackTime -= GatorNode::GetClock().GetStep();
  if (knockbackTime < 0.0f) {
    knockbackTime = 0.0f;
    // The horizontal velocity is cleared once as the push ends; afterwards the test at the top
    // returns early and leaves velocity to the creature.
    if (critter != nullptr) critter->velocity.x = critter->velocity.z = 0.0f;
    return;
  }
  if (critter == nullptr) return;
  // The factor 2 turns the 0.5 seconds into a scale from 1 down to 0, and the minus sign points
  // away from the facing. At speed 4 with 0.25 seconds left, v is -2. The vertical velocity is not
  // touched, so gravity goes on working during a push.
  const float v = knockbackSpeed * knockbackTime * -2.0f;
  const Vector3 forward = critter->GetForwardVector();
  critter->velocity.x = forward.x * v;
  critter->velocity.z = forward.z * v;
}

void MonsterMain::TurnToHero() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  Vector3 d;
  // With the hero almost exactly above or below there is no usable direction, so the facing stays.
  if (HorizontalToHero(model, d) && !(std::fabs(d.x) < 1e-9f && std::fabs(d.z) < 1e-9f)) {
    model->SetRotation(Quaternion::FromDirection(d));
  }
  const ClipHandle clip = TakeNextShuffledHandle(victoryClips);
  model->SetAnimation(clip, true, false);
  const AnimationInstanceRef instance = model->GetAnimation();
  if (!instance || !clip) return;
  instance->SetTime(RandomFloatInRange(0.0f, 1.0f) * clip->GetDuration());
  // The rate lies between 0.9 and 1.1, so monsters that start together drift apart.
  const float g = RandomFloatInRange(0.0f, 1.0f) * 0.2f + 0.9f;
  instance->SetSpeed(g);
}

int32_t MonsterMain::ClassifyHeroSide() {
  Critter* critter = GetCritter();
  Vector3 d;
  if (critter == nullptr || !HorizontalToHero(critter, d)) return 0;
  const float lengthSquared = d.LengthSquared();
  const float radius = critter->GetRadius();
  // Within the critter's own radius the side means little. This also catches a zero distance, even
  // with radius 0, before the reciprocal square root.
  if (lengthSquared <= radius * radius) return 0;
  const Vector3 n = d * ReciprocalSqrtFast(lengthSquared);
  const Quaternion rotation = critter->GetWorldRotation();
  const float threshold = GetFacingThreshold();
  // A threshold of 0.9 is a cosine of about 26 degrees to either side. The diagonals lie at 45
  // degrees, so the cones overlap between about 19 and 26 degrees, where the front wins because it
  // is tested first. Past about 71 degrees the result is 0.
  if (n.Dot(rotation.Rotate(GetFrontDirection())) >= threshold) return 1;
  if (n.Dot(rotation.Rotate(GetRightFrontDirection())) >= threshold) return 3;
  if (n.Dot(rotation.Rotate(GetLeftFrontDirection())) >= threshold) return 2;
  return 0;
}

void MonsterMain::SetTextureSwap(const std::string& texture, const std::string& replacement) {
  // Stored even when the node is no model, and a second swap of the same texture overwrites the
  // first.
  textureSwaps[texture] = replacement;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetTextureSwapByName(texture, replacement);
}

ClipHandle MonsterMain::PickClip(int32_t kind) {
  // The position in this array defines the kind number: 1 is spin, 4 is flatten, 13 is jackhammer.
  // Reordering it changes what callers get, and a new entry needs the bound below raised as well.
  ClipList* lists[] = {&spinReactionClips,     &punchReactionClips,      &headslamReactionClips,
                       &flattenClips,          &frozenClips,             &frozenRecoverClips,
                       &disintegrateDeathClips, &cutHorizontalDeathClips, &cutVerticalDeathClips,
                       &twisterClips,          &pokedClips,              &injuredClips,
                       &jackhammerClips};
  if (kind < 1 || kind > 13) return ClipHandle();
  return TakeNextShuffledHandle(*lists[kind - 1]);
}

ModelHandle MonsterMain::GetClip(int32_t kind) {
  switch (kind) {
    case kModelDisintegrate:
      return disintegrateModel;
    case kModelCutHorizontal:
      return cutHorizontalModel;
    case kModelCutVertical:
      return cutVerticalModel;
    case kModelGiblet:
      // Each call takes the next entry of the shuffled list, so two calls may return different
      // models, unlike the fixed kinds above.
      return TakeNextShuffledHandle(gibletModels);
    default:
      return ModelHandle();
  }
}

WaitForWhammyMain::WaitForWhammyMain(TorvaSceneNode* node) : TorvaScript(node) {}

void WaitForWhammyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (!IsAlive()) return;
  if (number == MonsterMain::kMessageWhammyHold) {
    // A second cast holds it again: it resumes only once both have let go.
    if (TorvaSceneNode* node = GetNode()) node->AttachScriptByName("WaitForWhammyMain");
    return;
  }
  if (number != CritterMain::kMessageResume) return;
  Kill();
  // A second hold stacked a second waiter: this resume releases only this one, so the
  // monster stays covered until the waiter below gets its own.
  TorvaScript* below = GetScriptBelow();
  while (below != nullptr && dynamic_cast<WaitForWhammyMain*>(below) != nullptr) below = below->GetScriptBelow();
  // Waiters further down are passed over and stay attached; the resume goes to the first script
  // that is not a waiter.
  if (below != nullptr) below->HandleMessage(sender, number, argument);
}

void CollectNumberedAnimations(ClipList& list, std::string_view baseName, const char* format, int32_t first) {
  CollectNumbered(list, GetAnimations(), baseName, format, first);
}

void CollectNumberedModels(ModelList& list, std::string_view baseName, const char* format, int32_t first) {
  CollectNumbered(list, GetModelCache(), baseName, format, first);
}
