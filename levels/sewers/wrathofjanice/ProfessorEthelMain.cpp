/*
 * Runs a talk as a chain of clips. Activate takes the hero's control, moves to a close-up and
 * picks the first state from the level's progress; SetState starts that state's clip and
 * OnAnimationFinished moves on from it. Thanks leads to one hint, the hints and the "nothing"
 * lines end in Done, and the last talk ends by creating a cutscene. Control stays off until one of
 * these ends is reached, so a state that finds no clip must still step the chain.
 */
#include "levels/sewers/wrathofjanice/ProfessorEthelMain.h"

#include "core/AchievementsManager.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/SewersLevelMain.h"
#include "levels/sewers/wrathofjanice/ArenaNames.h"
#include "objects/ActivatorMain.h"
#include "objects/BasicDoorMain.h"
#include "objects/CameraManager.h"
#include "objects/Locator.h"
#include "objects/LocatorMain.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ProfessorEthelMain);

// r decides where two hints are possible. With only the propeller in, r = 1 gives the fuel hint
// and r = 0 the cloth hint, which stands for the basket. With neither propeller nor basket in, the
// choice is between those two, whatever fuel says.
int32_t ProfessorEthelMain::HintAfterThanks(bool propeller, bool basket, bool fuel, uint32_t r) {
  const bool one = (r & 1u) != 0;
  if (propeller) {
    if (basket) return kStateHintFuel;
    if (fuel) return kStateHintCloth;
    return one ? kStateHintFuel : kStateHintCloth;
  }
  if (basket) return fuel ? kStateHintPropeller : (one ? kStateHintPropeller : kStateHintFuel);
  return one ? kStateHintPropeller : kStateHintCloth;
}

ProfessorEthelMain::ProfessorEthelMain(TorvaSceneNode* node) : CritterMain(node) {
  CollectNumberedAnimations(thanksClips, "ProfessorEthel_thanks", "%s%02d", 1);
  CollectNumberedAnimations(nothingClips, "ProfessorEthel_nothing", "%s%02d", 1);
  if (Critter* self = GetCritter()) self->SetIdleClip(level_common::Clip("professorethel_idle001"));
  SetState(kStateIdle);
}

// The result lets SetState tell a started clip, whose end will be reported later, from one that
// will never report.
bool ProfessorEthelMain::PlayOnce(const AssetHandle<AnimationClip>& clip) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !clip) return false;
  model->SetAnimation(clip, false, false);
  return true;
}

void ProfessorEthelMain::SetState(int32_t newState) {
  // Stored before the clip starts, because a missing clip runs OnAnimationFinished from inside
  // this call and that reads the state.
  state = newState;
  bool playing = true;
  switch (newState) {
    case kStateIdle: level_common::PlayClip(GetNode(), "professorethel_idle001", true); return;
    case kStateThanks: playing = PlayOnce(TakeNextShuffledHandle(thanksClips)); break;
    case kStateNothing: playing = PlayOnce(TakeNextShuffledHandle(nothingClips)); break;
    case kStateHintPropeller: playing = PlayOnce(level_common::Clip("ProfessorEthel_hintPropeller")); break;
    case kStateHintCloth: playing = PlayOnce(level_common::Clip("ProfessorEthel_hintCloth")); break;
    case kStateHintFuel: playing = PlayOnce(level_common::Clip("ProfessorEthel_hintFuel")); break;
    case kStateGotAll: playing = PlayOnce(level_common::Clip("ProfessorEthel_gotall")); break;
    default: return;
  }
  // Nothing to say counts as said: the hero must get his control back.
  if (!playing) OnAnimationFinished();
}

void ProfessorEthelMain::Activate() {
  const bool basket = SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase);
  const bool propeller = SewersLevelMain::Ask(SewersLevelMain::kAskPropellerRoom);
  const bool fuel = SewersLevelMain::Ask(SewersLevelMain::kAskThrottleUp);
  const bool pending = SewersLevelMain::Ask(SewersLevelMain::kAskPendingDelivery);
  if (Taddo* hero = level_common::Hero()) hero->controlEnabled = false;
  SwitchToCamera("camera_ethelCloseUp", 0.0f, false, 0.0f);
  // Tested before the pending delivery: when both hold, the last talk plays and neither the
  // delivered message nor the thanks happens.
  if (basket && propeller && fuel) {
    SetState(kStateGotAll);
  } else if (pending) {
    SewersLevelMain::Tell(this, SewersLevelMain::kDelivered);
    SetState(kStateThanks);
  } else {
    SetState(kStateNothing);
  }
}

void ProfessorEthelMain::OnTimer(int32_t id) {
  if (id == kTimerTalk) {
    // The delayed talk after an arrival runs exactly like one the hero starts himself.
    Activate();
    return;
  }
  CritterMain::OnTimer(id);
}

// Undoes what Activate set up: the control, the camera and the clip.
void ProfessorEthelMain::Done() {
  if (Taddo* hero = level_common::Hero()) hero->EnableControl();
  RestorePlayerCamera(0.0f);
  SetState(kStateIdle);
}

void ProfessorEthelMain::OnAnimationFinished() {
  switch (state) {
    case kStateThanks:
      // The progress is asked again here, after the delivery was reported, instead of keeping what
      // Activate read.
      SetState(HintAfterThanks(SewersLevelMain::Ask(SewersLevelMain::kAskPropellerRoom),
                               SewersLevelMain::Ask(SewersLevelMain::kAskBasketCase),
                               SewersLevelMain::Ask(SewersLevelMain::kAskThrottleUp), NextRandom() & 1u));
      return;
    case kStateNothing:
    case kStateHintPropeller:
    case kStateHintCloth:
    case kStateHintFuel: Done(); return;
    case kStateGotAll:
      // Unlike Done this doesn't return to idle; control and camera are restored before the
      // cutscene is created.
      if (Taddo* hero = level_common::Hero()) hero->EnableControl();
      if (auto achievements = AchievementsManager::GetInstance()) {
        achievements->OnGameEvent(kAchievementAllDelivered, kAchievementAmount);
      }
      RestorePlayerCamera(0.0f);
      ScriptManager::Instance().CreateScript("PlanGoesAwryCutscene", nullptr);
      return;
    default: return;
  }
}

void ProfessorEthelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  using namespace wrathofjanice;
  switch (number) {
    case kZoneLoaded: {
      CritterMain::HandleMessage(sender, number, argument);
      // The answer comes back through the pointer. Without the locator or its script it stays
      // false, which counts as a first visit and hides her pad.
      bool visited = false;
      if (const Locator* museum = level_common::FindLocator(kMuseumArrival)) {
        if (TorvaScript* script = museum->GetScript()) {
          TorvaScript::Deliver(*script, this, AreaLoadLocatorMain::kMessageQueryFlythrough, &visited);
        }
      }
      if (!visited) level_common::SetHidden(level_common::FindCritter(kEthelActivator), true, true);
      return;
    }
    case kHeroArrived: {
      Taddo* hero = level_common::Hero();
      // The message alone isn't enough: the hero must have been headed for this spot, compared
      // without regard to case.
      if (hero == nullptr || ToLower(hero->fields.targetLocation) != "loadinfrontofethel") return;
      // Control goes already now, so he can't walk off during the 1.5 seconds before the talk.
      hero->controlEnabled = false;
      PostTimedMessage(kTimerTalk, kArrivalTalkSeconds, false);
      return;
    }
    case kEthelIdle: SetState(kStateIdle); return;
    case kEthelLeave:
      // The pad, both bridges and the platforms are told first, while this script can still be
      // their sender; Kill comes last.
      level_common::SendTo(kEthelActivator, this, ActivatorMain::kMessageFadeOut);
      level_common::SendTo(kBridgeStealthRoom, this, BasicDoorMain::kMessageCloseToo);
      level_common::SendTo(kArenaMainBridge, this, BasicDoorMain::kMessageCloseToo);
      level_common::SendTo(kWallPlatforms, this, kPlatformsMove);
      Kill();
      return;
    default: CritterMain::HandleMessage(sender, number, argument); return;
  }
}
