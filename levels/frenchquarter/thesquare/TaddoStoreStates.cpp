/*
 * Plays the hero's short scripted exits as chains of clips. Each constructor starts the first
 * clip, and every OnAnimationFinished moves a small counter or flag on, starts the next clip or
 * ends the state. The store states end by killing the script, enabling control and restoring the
 * player camera; the horn state only marks his clip as finished. PlayStepClip keeps a chain going
 * when a clip is missing by posting the finish message itself.
 */
#include "levels/frenchquarter/thesquare/TaddoStoreStates.h"

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "levels/frenchquarter/FrenchquarterLevelMain.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/CameraManager.h"
#include "objects/CarriedObject.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoKickedOut);
TORVA_REGISTER_SCRIPT(TaddoLeaveTheater);
TORVA_REGISTER_SCRIPT(TaddoLeaveBurlesque);
TORVA_REGISTER_SCRIPT(TaddoLeaveStore1);
TORVA_REGISTER_SCRIPT(TaddoPlayHorn);

namespace {

constexpr float kIdleBlend = 0.1f;

// Null when the script sits on a node that is not a Taddo, so callers have to test the result.
Taddo* HeroOf(const TorvaScript& script) { return dynamic_cast<Taddo*>(script.GetNode()); }

// Walking out at his running speed.
void SetHeroSpeed(Taddo* hero) {
  if (hero != nullptr) hero->currentSpeed = hero->runSpeed;
}

// The clip on the node; a clip the data lacks ends the step at the next message pump
// rather than leave him waiting for it.
void PlayStepClip(TorvaScript& script, TorvaSceneNode* node, const std::string& name, bool loop) {
  auto* model = dynamic_cast<GatorNode*>(node);
  const AssetHandle<AnimationClip> clip = thesquare::Clip(name);
  if (model != nullptr && clip) {
    model->SetAnimation(clip, loop, false);
  } else if (node == script.GetNode() && !loop) {
    script.PostMessage(ScriptMessage::kAnimationFinished);
  }
}

void GiveHeroBack(TorvaScript& script, Taddo* hero) {
  // The caller looks the hero up before this call, so nothing is read from the script once it is
  // killed.
  script.Kill();
  if (hero != nullptr) hero->EnableControl();
  RestorePlayerCamera(0.0f);
}

}  // namespace

TorvaScript* CurrentLevelScript() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  return level != nullptr ? level->levelScript : nullptr;
}

TaddoKickedOut::TaddoKickedOut(TorvaSceneNode* node) : TorvaScript(node) {
  SetHeroSpeed(HeroOf(*this));
  PlayStepClip(*this, node, "taddo_kickedout01.anim", false);
  // Builds the names "taddo_dialog_kickedOut01" to "taddo_dialog_kickedOut04"; one of them is
  // taken when the walking clip ends.
  for (int i = 1; i <= 4; ++i) dialogueLines.push_back(FormatString("taddo_dialog_kickedOut%02d", i));
  ShuffleLines(dialogueLines);
}

void TaddoKickedOut::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number != kMessageCostumeBall) return;
  TorvaScript* level = CurrentLevelScript();
  if (level == nullptr) return;
  // The level script keeps the record, since this state is new at each throw-out. An answer of
  // true leaves the shuffled lines in use; false records the event and picks the special line.
  // Without a level script the shuffled lines stay.
  bool before = false;
  TorvaScript::Deliver(*level, this, FrenchquarterLevelMain::kAskKickedOut, &before);
  if (before) return;
  TorvaScript::Deliver(*level, this, FrenchquarterLevelMain::kKickedOut, 0);
  useCostumeBallLine = true;
}

void TaddoKickedOut::OnAnimationFinished() {
  // Phase 0 is the walk out and phase 1 the spoken line; after that, phase 2 ignores further
  // finish messages.
  if (phase == 0) {
    phase = 1;
    PlayStepClip(*this, GetNode(),
                 useCostumeBallLine ? std::string("taddo_dialog_kickedOut_costumeBall") : TakeNextShuffledLine(dialogueLines),
                 false);
  } else if (phase == 1) {
    phase = 2;
    GiveHeroBack(*this, HeroOf(*this));
  }
}

TaddoLeaveTheater::TaddoLeaveTheater(TorvaSceneNode* node) : TorvaScript(node) {
  SetHeroSpeed(HeroOf(*this));
  PlayStepClip(*this, node, "taddo_carry2_walkstop.anim", false);
}

void TaddoLeaveTheater::OnAnimationFinished() {
  Taddo* hero = HeroOf(*this);
  // Taken before the switch because step 1 makes him drop the popcorn and then still needs the
  // pointer to clear its animation and hide it.
  CarriedObject* popcorn = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  switch (step) {
    case 0:
      step = 1;
      PlayStepClip(*this, GetNode(), "taddo_drinksoda.anim", false);
      // Runs alongside his drinking clip; the state waits only for his.
      if (popcorn != nullptr) PlayStepClip(*this, popcorn, "popcorn_drinksoda.anim", false);
      return;
    case 1:
      step = 2;
      if (hero != nullptr) hero->DropCarriedObject(true);
      if (popcorn != nullptr) {
        popcorn->ClearAnimation();
        thesquare::SetHidden(popcorn, true);
      }
      thesquare::SetHidden(thesquare::FindCritter("masquerademask"), false);
      PlayStepClip(*this, GetNode(), "taddo_dialog_theater", false);
      return;
    case 2:
      step = 3;
      Kill();
      // The script is killed even without a hero; only the hand-back needs him.
      if (hero == nullptr) return;
      hero->EnableControl();
      hero->BlendToAnimation(hero->GetIdleAnimation(), kIdleBlend, false, false);
      RestorePlayerCamera(0.0f);
      return;
    default:
      return;
  }
}

TaddoLeaveBurlesque::TaddoLeaveBurlesque(TorvaSceneNode* node) : TorvaScript(node) {
  Taddo* hero = HeroOf(*this);
  SetHeroSpeed(hero);
  if (hero != nullptr) hero->SetTextureSwapByName("taddoSkin", "taddoSkinBurlesque");
  PlayStepClip(*this, node, "taddo_burlesque_exit", false);
}

void TaddoLeaveBurlesque::OnAnimationFinished() {
  // The first finish ends the walk out and starts the line; the second ends the state.
  if (!phase) {
    phase = true;
    PlayStepClip(*this, GetNode(), "taddo_dialog_burlesque", false);
    return;
  }
  Taddo* hero = HeroOf(*this);
  if (hero != nullptr) hero->SetTextureSwapByName("taddoSkin", "");
  if (hero != nullptr) hero->EnableControl();
  RestorePlayerCamera(0.0f);
  Kill();
}

TaddoLeaveStore1::TaddoLeaveStore1(TorvaSceneNode* node) : TorvaScript(node) {
  SetHeroSpeed(HeroOf(*this));
  PlayStepClip(*this, node, "taddo_carry1_walkstop.anim", false);
}

void TaddoLeaveStore1::OnAnimationFinished() { GiveHeroBack(*this, HeroOf(*this)); }

TaddoPlayHorn::TaddoPlayHorn(TorvaSceneNode* node) : TorvaScript(node) {
  // Loops, so the state lasts until kMessageEnd swaps in the one-shot ending, whose finish then
  // kills it.
  PlayStepClip(*this, node, "taddo_playhorn", true);
}

void TaddoPlayHorn::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageEnd) PlayStepClip(*this, GetNode(), "taddo_playhorn_end", false);
}

void TaddoPlayHorn::OnAnimationFinished() {
  // The musician's reaction gives him back when it ends.
  if (Taddo* hero = HeroOf(*this)) hero->clipFinished = true;
  Kill();
}
