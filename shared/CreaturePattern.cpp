/*
 * Gives creature scripts the steps they would otherwise repeat, as free functions that work on the
 * MonsterMain passed in and keep no state of their own. At setup the clip and model lists are
 * filled from names. In play, a hit is applied by the base and turned into a next state, the
 * per-frame move hands back the hero to sense, and a death plays its clip and then finishes.
 */
#include "shared/CreaturePattern.h"

#include "foundation/CoreSystem.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "render/models/GatorNode.h"
#include "render/models/ModelCache.h"
#include "scene/TorvaScript.h"
#include "world/AnimationInstance.h"

namespace {

// The number is padded with zeros to three digits: base "walk" and number 1 give "walk001".
constexpr const char* kNumbered = "%s%003i";

void Collect(ClipList& list, const char* base) {
  // A null pointer must not reach the string_view parameter, which can't be built from one.
  if (base != nullptr) CollectCreatureClips(list, base);
}

ModelHandle FindModel(const char* name) {
  ModelCache* cache = GetModelCache();
  return name != nullptr && cache != nullptr ? cache->Get(name) : ModelHandle();
}

}  // namespace

void CollectCreatureClips(ClipList& list, std::string_view base) { CollectNumberedAnimations(list, base, kNumbered, 1); }

// A null clip name adds nothing to its list, while a null model name assigns an empty handle and
// so clears a model set before.
void FillCreatureReactions(MonsterMain& monster, const CreatureReactionNames& names) {
  Collect(monster.whammyHoldClips, names.preDamage);
  Collect(monster.spinReactionClips, names.spinKick);
  Collect(monster.punchReactionClips, names.punch);
  Collect(monster.handDeathClips, names.deathPunch);
  Collect(monster.headslamReactionClips, names.headslam);
  Collect(monster.flattenClips, names.flatten);
  Collect(monster.frozenClips, names.frozen);
  Collect(monster.frozenRecoverClips, names.frozenRecover);
  Collect(monster.twisterClips, names.twister);
  Collect(monster.injuredClips, names.injured);
  Collect(monster.pokedClips, names.poked);
  Collect(monster.jackhammerClips, names.jackhammer);
  monster.disintegrateModel = FindModel(names.disintegrateModel);
  Collect(monster.disintegrateDeathClips, names.disintegrateDeath);
  monster.cutHorizontalModel = FindModel(names.cutHorizontalModel);
  Collect(monster.cutHorizontalDeathClips, names.cutHorizontalDeath);
  monster.cutVerticalModel = FindModel(names.cutVerticalModel);
  Collect(monster.cutVerticalDeathClips, names.cutVerticalDeath);
  // Tested here because this call doesn't go through the helper that skips null names. A base
  // "gib" gives "gib001_base" first.
  if (names.giblets != nullptr) CollectNumberedModels(monster.gibletModels, names.giblets, "%s%003i_base", 1);
  Collect(monster.victoryClips, names.victory);
}

CreatureHitResult ApplyCreatureHit(MonsterMain& monster, TorvaScript* sender, MessageArgument argument,
                                   bool alreadyDying) {
  // The qualified name bypasses the creature's override. A creature that calls this from its own
  // HandleMessage would otherwise call itself without end.
  monster.MonsterMain::HandleMessage(sender, MonsterMain::kMessageHit, argument);
  const Critter* critter = monster.GetCritter();
  // Health is read after the base has applied the hit: 5 less 2 leaves 3 and means damaged, while
  // 0 or below means dying. A missing critter counts as dead.
  if (critter != nullptr && critter->health > 0) return CreatureHitResult::kDamaged;
  return alreadyDying ? CreatureHitResult::kAlreadyDying : CreatureHitResult::kDying;
}

int32_t StateAfterCreatureHit(MonsterMain& monster, TorvaScript* sender, MessageArgument argument, int32_t state,
                              int32_t damageState, int32_t dyingState) {
  // Pass the state from before the hit, since it decides whether a lethal hit starts the dying
  // state or changes nothing.
  switch (ApplyCreatureHit(monster, sender, argument, state == dyingState)) {
    case CreatureHitResult::kDamaged:
      return damageState;
    case CreatureHitResult::kDying:
      return dyingState;
    case CreatureHitResult::kAlreadyDying:
      break;
  }
  return -1;
}

Critter* MoveCreature(MonsterMain& monster, Critter& critter, bool steering, bool knockback) {
  // Steering wins when both flags are set. The stop clears only x and z, so a creature in the air
  // keeps its fall speed.
  if (steering) {
    monster.UpdateSteering();
  } else if (knockback) {
    monster.UpdateKnockback();
  } else {
    critter.velocity.x = 0.0f;
    critter.velocity.z = 0.0f;
  }
  critter.MoveWithCollision(critter.GetGravity(), 0);
  // The move may have dropped it onto a kill surface, or the script may be gone.
  if (critter.killDone || !monster.IsAlive()) return nullptr;
  return GetCritterManagerInterface().GetHero();
}

bool PlayDyingClip(MonsterMain& monster) {
  Critter* critter = monster.GetCritter();
  if (critter == nullptr || !monster.reactionClip) return false;
  critter->SetAnimation(monster.reactionClip, false, false);
  return true;
}

void FinishCreatureDeath(MonsterMain& monster) {
  // Goes through the virtual HandleMessage, so the creature's own override sees its death. The
  // critter is killed last, after the message and the explosion have used the monster.
  monster.HandleMessage(&monster, MonsterMain::kMessageDeath, MessageArgument());
  monster.Explode();
  if (Critter* critter = monster.GetCritter()) critter->Kill(true);
}

void PlayClipAtRate(GatorNode* model, const ClipHandle& clip, bool loop, bool reverse, float rate) {
  if (model == nullptr) return;
  model->SetAnimation(clip, loop, reverse);
  // The speed belongs to the instance that SetAnimation has just started, so it can't be set
  // earlier.
  if (const auto instance = model->GetAnimation()) instance->SetSpeed(rate);
}

int32_t FindModelBone(const GatorNode* model, const char* name) {
  return model != nullptr && model->GetModel() ? model->GetModel()->FindBone(name) : -1;
}

// The draw is 0 to 99, so 25 passes for 0 to 24, 0 never passes and 100 always does. The signed
// cast keeps a negative percent below every draw; an unsigned comparison would make it huge.
bool PercentChance(int32_t percent) { return static_cast<int64_t>(NextRandom() % 100u) < percent; }

int32_t ThreeWayChoice() { return static_cast<int32_t>(NextRandom() % 3u); }

// Like the other two choices it uses up exactly one value, so an added, dropped or reordered call
// shifts all later random results.
bool CoinFlip() { return (NextRandom() & 1u) != 0; }
