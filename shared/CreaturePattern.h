#pragma once

// What every creature of the levels shares on top of MonsterMain: clip lists
// built from numbered assets, the reaction lists handed to the monster base,
// the hit that ends in a damage or a dying state, the death sequence, and the
// random choices, all drawn from the core generator in a fixed order.

#include <cstdint>
#include <string_view>

#include "objects/MonsterMain.h"
#include "scene/MessageArgument.h"

class GatorNode;
class TorvaScript;

// Base names of a creature's reaction clips and models; a null name leaves
// its list empty.
struct CreatureReactionNames {
  const char* preDamage = nullptr;  // held while a whammy plays
  const char* spinKick = nullptr;
  const char* punch = nullptr;  // also every attack kind but the headslam
  const char* deathPunch = nullptr;
  const char* headslam = nullptr;
  const char* flatten = nullptr;
  const char* frozen = nullptr;
  const char* frozenRecover = nullptr;
  const char* twister = nullptr;
  const char* injured = nullptr;
  const char* poked = nullptr;
  const char* jackhammer = nullptr;
  const char* disintegrateModel = nullptr;
  const char* disintegrateDeath = nullptr;
  const char* cutHorizontalModel = nullptr;
  const char* cutHorizontalDeath = nullptr;
  const char* cutVerticalModel = nullptr;
  const char* cutVerticalDeath = nullptr;
  const char* giblets = nullptr;  // numbered "%s%003i_base"
  const char* victory = nullptr;
};

// "base001", "base002"... while each exists, then base itself, shuffled.
// Missing assets are not reported.
void CollectCreatureClips(ClipList& list, std::string_view base);

// Fills the monster base's reaction lists and models from the names.
void FillCreatureReactions(MonsterMain& monster, const CreatureReactionNames& names);

enum class CreatureHitResult {
  kDamaged,       // health left: the damage state follows
  kDying,         // the hit was lethal: the dying state follows
  kAlreadyDying,  // lethal, but the creature is dying already: no new state
};

// Lets the monster base apply a hit (damage table, reaction clip, knockback,
// drops) and says which state follows. The creature's own defence runs first.
CreatureHitResult ApplyCreatureHit(MonsterMain& monster, TorvaScript* sender, MessageArgument argument,
                                   bool alreadyDying);

// The state a hit leads to, after ApplyCreatureHit: the damage state while health is left,
// the dying state when the hit was lethal, -1 (no change) when the creature is dying already.
int32_t StateAfterCreatureHit(MonsterMain& monster, TorvaScript* sender, MessageArgument argument, int32_t state,
                              int32_t damageState, int32_t dyingState);

// The per-frame move: steering or the knockback push when the state asks for it, else a
// horizontal stop; then the move with collision under the creature's gravity. Returns the
// hero to sense, or null when the move ended the creature or there is no hero.
Critter* MoveCreature(MonsterMain& monster, Critter& critter, bool steering, bool knockback);

// The dying state's clip: the current reaction clip, once. False when there is
// none, and the creature finishes its death at once.
bool PlayDyingClip(MonsterMain& monster);

// The end of a death: message 20 to itself, the death effect and giblets,
// then the critter is killed with the hero told.
void FinishCreatureDeath(MonsterMain& monster);

// Plays a clip whose speed is |rate|, forward when rate > 0 (0 holds it).
void PlayClipAtRate(GatorNode* model, const ClipHandle& clip, bool loop, bool reverse, float rate);

// The bone of that name in the node's model; -1 without one.
int32_t FindModelBone(const GatorNode* model, const char* name);

// Random choices: next value modulo 100 below percent; modulo 3; the low bit.
bool PercentChance(int32_t percent);
int32_t ThreeWayChoice();
bool CoinFlip();
