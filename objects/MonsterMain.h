#pragma once

// The script base of every creature the hero can fight: damage from the damage
// table, knockback, bead and dust-mote drops, death, falls onto kill surfaces,
// the whammy hold pose, the bump that hurts the hero, texture swaps that
// survive whammy effects, and shuffled lists of reaction clips and models. The
// creature fills the lists and reads health and reactionClip in its own update.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "foundation/AssetCache.h"
#include "foundation/math/Vector3.h"
#include "objects/CritterMain.h"
#include "render/models/ModelCache.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

using ClipHandle = AssetHandle<AnimationClip>;
using ClipList = std::deque<ClipHandle>;
using ModelList = std::deque<ModelHandle>;

class MonsterMain : public CritterMain {
 public:
  static constexpr int32_t kMessageHit = 0;
  static constexpr int32_t kMessageWhammyHold = 9;
  static constexpr int32_t kMessageWater = 16;
  static constexpr int32_t kMessageDeath = 20;
  static constexpr uint32_t kKillSurface = 0x400;
  // Achievement events.
  static constexpr int32_t kEventMonsterKilled = 0;
  static constexpr int32_t kEventSpinKill = 37;
  // The model kinds of GetClip.
  static constexpr int32_t kModelDisintegrate = 0;
  static constexpr int32_t kModelCutHorizontal = 1;
  static constexpr int32_t kModelCutVertical = 2;
  static constexpr int32_t kModelGiblet = 3;

  explicit MonsterMain(TorvaSceneNode* node);
  ~MonsterMain() override;

  // 0 hit, 9 whammy hold, 10 resume, 16 fell into water, 20 death (argument 0);
  // the rest go to CritterMain.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
  // A kill surface starts the fall; the hero gets bumped.
  void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit) override;
  // Being run into: the hero gets bumped.
  void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit) override;
  // While alive, a "bump" hit to the hero when other is he.
  virtual void OnTouchHero(int32_t flag, TorvaSceneNode* other, CollisionHit* hit);
  // The death effect and, with a giblet model, the flying pieces (MonsterGiblets).
  virtual void Explode();
  // The cones of ClassifyHeroSide, in the node's frame.
  virtual Vector3 GetFrontDirection();
  virtual Vector3 GetRightFrontDirection();
  virtual Vector3 GetLeftFrontDirection();
  virtual float GetFacingThreshold();

  // Turns to face the hero and starts a push of the speed, fading over 0.5 s.
  void StartKnockback(float speed);
  // Creatures call it every frame: sets the horizontal velocity of the push.
  void UpdateKnockback();
  // Faces the hero and loops a victory clip at a random time and rate.
  void TurnToHero();
  // 1 the hero is in front, 3 right-front, 2 left-front, 0 elsewhere or too close.
  int32_t ClassifyHeroSide();
  // Remembered, so a resume applies it again.
  void SetTextureSwap(const std::string& texture, const std::string& replacement);
  // The next clip of the kind's list (1 to 13); null for any other kind.
  ClipHandle PickClip(int32_t kind);
  // 0 disintegrate, 1 horizontal cut, 2 vertical cut, 3 the next giblet model.
  ModelHandle GetClip(int32_t kind);

  ClipHandle reactionClip;
  ClipList whammyHoldClips;
  ClipList spinReactionClips;
  ClipList punchReactionClips;
  ClipList handDeathClips;
  ClipList headslamReactionClips;
  ClipList flattenClips;
  ClipList frozenClips;
  ClipList frozenRecoverClips;
  ClipList twisterClips;
  ClipList injuredClips;
  ClipList jackhammerClips;
  ClipList pokedClips;
  ModelHandle disintegrateModel;
  ClipList disintegrateDeathClips;
  ModelHandle cutHorizontalModel;
  ClipList cutHorizontalDeathClips;
  ModelHandle cutVerticalModel;
  ClipList cutVerticalDeathClips;
  ModelList gibletModels;
  ClipList victoryClips;
  std::map<std::string, std::string> textureSwaps;
  bool dropsOnHit = true;
  float knockbackSpeed = 0.0f;
  // Seconds left of the push; 0 when none runs.
  float knockbackTime = 0.0f;

 private:
  void OnHit(MessageArgument argument);
  void OnWhammyHold();
  void OnDeath();
  void DropBeads(const int32_t (&beads)[3]);
  void SendHeroBump();
};

// The script pushed over a monster held by a whammy: it swallows every message
// until 10, which ends it and resumes the monster below. A second hold (9) stacks
// a second waiter, so the monster resumes only with the second 10.
class WaitForWhammyMain : public TorvaScript {
 public:
  explicit WaitForWhammyMain(TorvaSceneNode* node);
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;
};

// Appends the clips format(base, n), format(base, n + 1)... up to the first
// missing one, then base itself when it exists, and shuffles the list.
// Creatures pass "%s%003i" and 1.
void CollectNumberedAnimations(ClipList& list, std::string_view baseName, const char* format, int32_t first);
// The same with the model cache ("%s%003i_base" for giblets).
void CollectNumberedModels(ModelList& list, std::string_view baseName, const char* format, int32_t first);
