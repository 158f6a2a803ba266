#include "player/WhammyResults.h"

#include "core/AchievementsManager.h"
#include "core/Globals.h"
#include "foundation/CoreSystem.h"
#include "objects/Critter.h"
#include "objects/CritterMain.h"
#include "objects/MonsterGiblets.h"
#include "objects/MonsterMain.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/TaddoWhammy.h"
#include "render/models/GatorNode.h"
#include "scene/SceneManager.h"
#include "scene/SceneServices.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(WhammyResultBurstMain);
TORVA_REGISTER_SCRIPT(WhammyResultCutHorizontalMain);
TORVA_REGISTER_SCRIPT(WhammyResultCutVerticalMain);
TORVA_REGISTER_SCRIPT(WhammyResultCutMain);
TORVA_REGISTER_SCRIPT(WhammyResultDisintegrateMain);
TORVA_REGISTER_SCRIPT(WhammyResultFlattenMain);
TORVA_REGISTER_SCRIPT(WhammyResultJackhammerMain);
TORVA_REGISTER_SCRIPT(WhammyResultTwisterMain);
TORVA_REGISTER_SCRIPT(WhammyResultPokeMain);
TORVA_REGISTER_SCRIPT(WhammyResultToxicMain);
TORVA_REGISTER_SCRIPT(WhammyResultFrozenMain);

namespace {

// Reaction kinds of MonsterMain::PickClip.
constexpr int32_t kClipFlatten = 4;
constexpr int32_t kClipFrozen = 5;
constexpr int32_t kClipFrozenRecover = 6;
constexpr int32_t kClipDisintegrate = 7;
constexpr int32_t kClipCutHorizontal = 8;
constexpr int32_t kClipCutVertical = 9;
constexpr int32_t kClipTwister = 10;
constexpr int32_t kClipPoked = 11;
constexpr int32_t kClipInjured = 12;
constexpr int32_t kClipJackhammer = 13;

}  // namespace

// ---------------------------------------------------------------------------------------
// The base.

WhammyResultScript::WhammyResultScript(TorvaSceneNode* node) : TorvaScript(node) {
  // Made before it is pushed: the top script is still the monster's own.
  if (node != nullptr) monsterScript_ = ScriptRef(node->GetScript());
}

// Null when the remembered script is gone or is not a monster's; the results then go on without a
// model or clip.
MonsterMain* WhammyResultScript::GetMonsterScript() const { return dynamic_cast<MonsterMain*>(GetOwnScript()); }

void WhammyResultScript::FinishVictim() {
  // The first event carries the running count of this cast, the second adds 1 to a total: the
  // third kill of a cast sends 3 and then 1.
  const int32_t kills = ++WhammyKillCount();
  // Asked each time: the service may be replaced while the game runs.
  if (const auto achievements = AchievementsManager::GetInstance()) {
    achievements->OnGameEvent(kEventWhammyKill, kills);
    achievements->OnGameEvent(kEventWhammyKillTotal, 1);
  }
  auto* critter = dynamic_cast<Critter*>(GetNode());
  // A node kept after death must not keep the cut halves or the giblets.
  if (savedModel && critter != nullptr) critter->SetModel(savedModel);
  // Delivered straight to the monster's own script, because this result sits above it. It must
  // come before the critter's kill, which takes the scripts away.
  if (TorvaScript* own = GetOwnScript()) TorvaScript::Deliver(*own, this, MonsterMain::kMessageDeath, 0);
  if (critter == nullptr) return;
  critter->SetDrawModeEnabled(false);
  critter->Kill(true);
}

void WhammyResultScript::End() {
  FinishVictim();
  // The critter's kill pops this script; a second Kill of a dead script does nothing more.
  Kill();
}

void WhammyResultScript::SpawnBurstEffect() {
  TorvaSceneNode* monster = GetNode();
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  SceneManager* scene = SceneServices::GetSceneManager();
  if (monster == nullptr || particles == nullptr || scene == nullptr) return;
  FireFlyNode* effect = particles->CreateEffect("", "monsterburst", true);
  if (effect == nullptr) return;
  scene->AddNode(effect, 0);
  effect->SetPosition(monster->GetWorldPosition());
  effect->SetRotation(monster->GetWorldRotation());
}

// Call it once per result: a second swap would save the special model as the monster's own, and
// FinishVictim() would then give back the wrong one.
void WhammyResultScript::SwapModel(const ModelHandle& model) {
  auto* node = dynamic_cast<GatorNode*>(GetNode());
  if (node == nullptr || !model) return;
  savedModel = node->GetModel();
  node->SetModel(model);
}

// After false no animation end will come from this clip, so the caller has to arrange another way
// to finish.
bool WhammyResultScript::PlayOnce(const AssetHandle<AnimationClip>& clip) {
  auto* node = dynamic_cast<GatorNode*>(GetNode());
  if (node == nullptr || !clip) return false;
  node->SetAnimation(clip, false, false);
  return true;
}

// ---------------------------------------------------------------------------------------
// Burst.

WhammyResultBurstMain::WhammyResultBurstMain(TorvaSceneNode* node) : WhammyResultScript(node) {
  if (MonsterMain* monster = GetMonsterScript()) gibletModel = monster->GetClip(MonsterMain::kModelGiblet);
  if (gibletModel) {
    SwapModel(gibletModel);
    if (auto* model = dynamic_cast<GatorNode*>(node)) {
      // Both animation slots are emptied, as the clips running on the monster's own model are not
      // meant for the giblets.
      model->ClearAnimation();
      model->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
    }
  }
  // The ending waits for the first update because the constructor runs before this script is
  // pushed onto the monster.
  EnableUpdate();
}

void WhammyResultBurstMain::Update() {
  // Effect and giblets take their place from the monster's node, so both are spawned before End()
  // kills the critter. Without a giblet model the kill still goes through.
  SpawnBurstEffect();
  SpawnMonsterGiblets(gibletModel, GetNode());
  End();
}

// ---------------------------------------------------------------------------------------
// Cuts and disintegration.

WhammyResultCutBase::WhammyResultCutBase(TorvaSceneNode* node) : WhammyResultScript(node) {}

// True means that the model was swapped, even if no death clip was found; WaitWhenNoClip() covers
// that case. A false return has changed nothing on the node, so another cut can still be tried.
bool WhammyResultCutBase::TryCut(int32_t modelKind, int32_t clipKind) {
  MonsterMain* monster = GetMonsterScript();
  if (monster == nullptr) return false;
  cutModel = monster->GetClip(modelKind);
  if (!cutModel) return false;
  SwapModel(cutModel);
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) {
    model->SetSecondAnimation(AssetHandle<AnimationClip>(), false, false);
  }
  deathClip = monster->PickClip(clipKind);
  PlayOnce(deathClip);
  return true;
}

void WhammyResultCutBase::WaitWhenNoClip() {
  // Reached after a failed TryCut() as well, since deathClip is then still empty: the monster
  // stands for 1.98 seconds and dies in its normal model.
  if (!deathClip || GetNode() == nullptr) PostTimedMessage(kTimerStandIn, kStandInSeconds, false);
}

void WhammyResultCutBase::OnTimer(int32_t id) {
  // Goes through the same virtual method as a real clip end, so both ways of waiting finish alike.
  if (id == kTimerStandIn) OnAnimationFinished();
}

void WhammyResultCutBase::OnAnimationFinished() { End(); }

WhammyResultCutHorizontalMain::WhammyResultCutHorizontalMain(TorvaSceneNode* node) : WhammyResultCutBase(node) {
  TryCut(MonsterMain::kModelCutHorizontal, kClipCutHorizontal);
  WaitWhenNoClip();
}

WhammyResultCutVerticalMain::WhammyResultCutVerticalMain(TorvaSceneNode* node) : WhammyResultCutBase(node) {
  TryCut(MonsterMain::kModelCutVertical, kClipCutVertical);
  WaitWhenNoClip();
}

WhammyResultCutMain::WhammyResultCutMain(TorvaSceneNode* node) : WhammyResultCutBase(node) {
  // The lowest bit of a draw chooses which cut is tried first; a monster without that
  // model gets the other.
  const bool verticalFirst = (NextRandom() & 1u) != 0;
  const int32_t models[2] = {MonsterMain::kModelCutHorizontal, MonsterMain::kModelCutVertical};
  const int32_t clips[2] = {kClipCutHorizontal, kClipCutVertical};
  // An even draw such as 6 gives index 0, the horizontal cut, and an odd one such as 7 gives index
  // 1, the vertical cut. 1 - first is the other one. Both arrays must keep the same order, so that
  // a model gets its matching clip.
  const int first = verticalFirst ? 1 : 0;
  if (!TryCut(models[first], clips[first])) TryCut(models[1 - first], clips[1 - first]);
  WaitWhenNoClip();
}

WhammyResultDisintegrateMain::WhammyResultDisintegrateMain(TorvaSceneNode* node) : WhammyResultCutBase(node) {
  TryCut(MonsterMain::kModelDisintegrate, kClipDisintegrate);
  WaitWhenNoClip();
}

// ---------------------------------------------------------------------------------------
// Reactions.

WhammyResultReactionBase::WhammyResultReactionBase(TorvaSceneNode* node, int32_t clipKind)
    : WhammyResultScript(node) {
  if (MonsterMain* monster = GetMonsterScript()) reactionClip = monster->PickClip(clipKind);
  // PlayOnce() also fails on a node that can't be animated, so the timer covers that case too.
  if (!PlayOnce(reactionClip)) PostTimedMessage(kTimerStandIn, kStandInSeconds, false);
}

void WhammyResultReactionBase::OnTimer(int32_t id) {
  if (id == kTimerStandIn) OnAnimationFinished();
}

void WhammyResultReactionBase::OnAnimationFinished() { End(); }

WhammyResultFlattenMain::WhammyResultFlattenMain(TorvaSceneNode* node) : WhammyResultReactionBase(node, kClipFlatten) {}

WhammyResultJackhammerMain::WhammyResultJackhammerMain(TorvaSceneNode* node)
    : WhammyResultReactionBase(node, kClipJackhammer) {}

WhammyResultTwisterMain::WhammyResultTwisterMain(TorvaSceneNode* node) : WhammyResultReactionBase(node, kClipTwister) {}

WhammyResultPokeMain::WhammyResultPokeMain(TorvaSceneNode* node) : WhammyResultReactionBase(node, kClipPoked) {}

void WhammyResultPokeMain::OnAnimationFinished() {
  SpawnBurstEffect();
  End();
}

WhammyResultToxicMain::WhammyResultToxicMain(TorvaSceneNode* node) : WhammyResultReactionBase(node, kClipInjured) {}

void WhammyResultToxicMain::OnAnimationFinished() {
  SpawnBurstEffect();
  End();
}

// ---------------------------------------------------------------------------------------
// Frozen.

WhammyResultFrozenMain::WhammyResultFrozenMain(TorvaSceneNode* node) : WhammyResultScript(node) {
  if (MonsterMain* monster = GetMonsterScript()) {
    frozenClip = monster->PickClip(kClipFrozen);
    recoverClip = monster->PickClip(kClipFrozenRecover);
  }
  if (auto* model = dynamic_cast<GatorNode*>(node); model != nullptr && frozenClip) {
    model->SetAnimation(frozenClip, true, false);
  }
  // Started whether or not there is a frozen clip, so a monster without one is held for the same
  // time.
  PostTimedMessage(kTimerThaw, GetGlobals().whammyFrozenEffectDuration, false);
}

void WhammyResultFrozenMain::OnTimer(int32_t id) {
  if (id != kTimerThaw) return;
  if (auto* model = dynamic_cast<GatorNode*>(GetNode())) model->SetDrawModeEnabled(false);
  // Without a recovery clip no animation end would follow, so the monster is released at once.
  if (!PlayOnce(recoverClip)) OnAnimationFinished();
}

void WhammyResultFrozenMain::OnAnimationFinished() {
  // Fetched before Kill(), while this script can still be asked. The resume message goes out only
  // afterwards, when the result no longer sits above the monster's script, and it names no sender
  // because this script is already dead. FinishVictim() is not called, so a monster that thaws
  // does not count as a kill.
  TorvaScript* own = GetOwnScript();
  Kill();
  if (own != nullptr) TorvaScript::Deliver(*own, nullptr, CritterMain::kMessageResume, 0);
}

void WhammyResultFrozenMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  // The state of the thaw is not looked at: a hit during the recovery clip shatters the monster
  // just like one while it is frozen.
  if (number != MonsterMain::kMessageHit) return;
  SpawnBurstEffect();
  End();
}
