#pragma once

// What a whammy's skull does to its monster on arrival: each result gives the monster
// one of its own reaction clips or special models and then finishes it, except frozen,
// which holds it for a while and shatters it only when the hero hits it meanwhile.
// The monster's own script (the one below the result) supplies the clips and models.
// Main thread only.

#include <cstdint>

#include "foundation/AssetCache.h"
#include "render/models/ModelCache.h"
#include "scene/ScriptRef.h"
#include "scene/TorvaScript.h"
#include "world/AnimationClip.h"

class MonsterMain;

class WhammyResultScript : public TorvaScript {
 public:
  // A monster without its clip or model stands this long before it is finished.
  static constexpr float kStandInSeconds = 1.98f;
  static constexpr int32_t kEventWhammyKill = 34;
  static constexpr int32_t kEventWhammyKillTotal = 38;

  explicit WhammyResultScript(TorvaSceneNode* node);
  // Counts the kill, gives the monster its own model back, lets its script die and
  // kills the critter (telling the hero).
  virtual void FinishVictim();
  // FinishVictim, then this script goes (the critter's kill may have taken it already).
  void End();

  // The script that was on top of the monster when the result came, while it lives;
  // the same as a monster script when it is one.
  TorvaScript* GetOwnScript() const { return monsterScript_.Get(); }
  MonsterMain* GetMonsterScript() const;
  // The burst effect at the monster.
  void SpawnBurstEffect();

  ModelHandle savedModel;

 protected:
  // The model replaces the node's, whose own is kept to be given back.
  void SwapModel(const ModelHandle& model);
  // Starts the clip once as the primary animation; false without one.
  bool PlayOnce(const AssetHandle<AnimationClip>& clip);

 private:
  ScriptRef monsterScript_;
};

class WhammyResultBurstMain : public WhammyResultScript {
 public:
  explicit WhammyResultBurstMain(TorvaSceneNode* node);
  void Update() override;

  ModelHandle gibletModel;
};

// The model and death clip of a cut or a disintegration; the timer stands in for a
// missing one.
class WhammyResultCutBase : public WhammyResultScript {
 public:
  static constexpr int32_t kTimerStandIn = 1;

  explicit WhammyResultCutBase(TorvaSceneNode* node);
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;

  AssetHandle<AnimationClip> deathClip;
  ModelHandle cutModel;

 protected:
  // False when the monster has no such model.
  bool TryCut(int32_t modelKind, int32_t clipKind);
  void WaitWhenNoClip();
};

class WhammyResultCutHorizontalMain : public WhammyResultCutBase {
 public:
  explicit WhammyResultCutHorizontalMain(TorvaSceneNode* node);
};

class WhammyResultCutVerticalMain : public WhammyResultCutBase {
 public:
  explicit WhammyResultCutVerticalMain(TorvaSceneNode* node);
};

class WhammyResultCutMain : public WhammyResultCutBase {
 public:
  explicit WhammyResultCutMain(TorvaSceneNode* node);
};

class WhammyResultDisintegrateMain : public WhammyResultCutBase {
 public:
  explicit WhammyResultDisintegrateMain(TorvaSceneNode* node);
};

// One reaction clip of the monster's, then the end; the timer stands in for a missing clip.
class WhammyResultReactionBase : public WhammyResultScript {
 public:
  static constexpr int32_t kTimerStandIn = 0;

  WhammyResultReactionBase(TorvaSceneNode* node, int32_t clipKind);
  void OnTimer(int32_t id) override;
  void OnAnimationFinished() override;

  AssetHandle<AnimationClip> reactionClip;
};

class WhammyResultFlattenMain : public WhammyResultReactionBase {
 public:
  explicit WhammyResultFlattenMain(TorvaSceneNode* node);
};

class WhammyResultJackhammerMain : public WhammyResultReactionBase {
 public:
  explicit WhammyResultJackhammerMain(TorvaSceneNode* node);
};

class WhammyResultTwisterMain : public WhammyResultReactionBase {
 public:
  explicit WhammyResultTwisterMain(TorvaSceneNode* node);
};

class WhammyResultPokeMain : public WhammyResultReactionBase {
 public:
  explicit WhammyResultPokeMain(TorvaSceneNode* node);
  void OnAnimationFinished() override;
};

class WhammyResultToxicMain : public WhammyResultReactionBase {
 public:
  explicit WhammyResultToxicMain(TorvaSceneNode* node);
  void OnAnimationFinished() override;
};

class WhammyResultFrozenMain : public WhammyResultScript {
 public:
  static constexpr int32_t kTimerThaw = 0;

  explicit WhammyResultFrozenMain(TorvaSceneNode* node);
  // The thaw.
  void OnTimer(int32_t id) override;
  // The thaw is over: the monster fights on.
  void OnAnimationFinished() override;
  // A hit (0) shatters it; nothing else reaches it while frozen.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override;

  AssetHandle<AnimationClip> frozenClip;
  AssetHandle<AnimationClip> recoverClip;
};
