/*
 * Runs Jimmy as a state machine: SetState starts a clip, and OnAnimationFinished decides what
 * follows when it ends. A visit enters through Activate, directly or after the arrival delay; it
 * reads the level script's flags by message, takes control from the hero and picks a talk state.
 * Control comes back when an ask or gumbo clip ends, or when a hint's sound does. If a cutscene
 * cannot start, Jimmy sends himself the message that moves the story on. Two small door classes
 * supply the clips of the grate and the gate.
 */
#include "levels/bayou/CrawdadJimmyMain.h"

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "core/LevelManager.h"
#include "core/GameUiInterface.h"
#include "core/RandomFloatInRange.h"
#include "core/ZoneNameMap.h"
#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "levels/bayou/BayouLevelMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/scene/SceneRenderer.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CrawdadJimmyMain);
TORVA_REGISTER_SCRIPT(GrateExitMain);
TORVA_REGISTER_SCRIPT(TimberGateMain);

namespace {

constexpr const char* kJimmyTalkCamera = "camera_crawdadJimmy";
constexpr const char* kJimmyPadName = "activator_crawdadJimmy";
constexpr const char* kJimmyMeetRegion = "taddoMeetsJimmy";
constexpr const char* kJimmyGateName = "timbergate";
constexpr const char* kJimmyGrateName = "GrateExit";
constexpr const char* kJimmyArrivalLocator = "loadInFrontOfJimmy";
constexpr const char* kJimmyLeaveLocator = "loadFromCrawdadJimmys";
constexpr const char* kJimmyEvilPlanClass = "JimmyEvilPlanCutscene";
constexpr const char* kJimmyChallengeClass = "JimmyChallengeCutscene";
// The cutscene region answers this with whether it has played.
constexpr int32_t kJimmyRegionTriggeredQuery = 20;

// Null when there is no hero or the hero is not a Taddo, so callers test the result before use.
Taddo* JimmyHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void TakeControlFromHero() {
  if (Taddo* hero = JimmyHero()) hero->controlEnabled = false;
}

// Lowers the name before the lookup, so constants such as "GrateExit" can keep their mixed case.
TorvaScript* FindCritterScript(const std::string& name) {
  Critter* critter = GetCritterManagerInterface().FindCritter(ToLower(name));
  return critter != nullptr ? critter->GetScript() : nullptr;
}

// Starts the cutscene when its class is there; false when it is not.
bool StartCutscene(const char* className) {
  ScriptManager& scripts = ScriptManager::Instance();
  if (!scripts.IsClassRegistered(className)) return false;
  TorvaScript* script = scripts.CreateScript(className, nullptr);
  if (script == nullptr) return false;
  // A name without a factory makes a plain script: no cutscene plays.
  if (script->GetClassName() != ToLower(className)) {
    // The node takes the stray script with it.
    if (TorvaSceneNode* node = script->GetNode()) {
      if (node->GetScript() != script) node->AttachScript(script);
      node->Destroy();
    }
    // Both callers take false as the cue to send Jimmy the follow-up message themselves.
    return false;
  }
  return true;
}

}  // namespace

// The idle clip must be set before SetState(kStateIdle) at the end, because that state plays
// whatever idle animation the critter holds. The far cull is written through a reference into the
// renderer's settings, so it affects the whole scene and not just Jimmy.
CrawdadJimmyMain::CrawdadJimmyMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* critter = GetCritter();
  if (critter != nullptr) critter->SetIdleClip(FindHeroClip("crawdadjimmy_idle001"));
  fidgetClip = FindHeroClip("crawdadjimmy_idle002");
  SceneFarCull& cull = GetSceneFarCull();
  cull.world[0] = cull.world[1] = kHubFarCull;
  cull.models[0] = cull.models[1] = kHubFarCull;
  SetState(kStateIdle);
}

// The level script writes its reply through the pointer. With no level, no level script or no
// reply, the answer stays false, which reads as not found, not pending or not won.
bool CrawdadJimmyMain::AskLevel(int32_t number) {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  bool answer = false;
  if (level != nullptr && level->levelScript != nullptr) level->levelScript->HandleMessage(nullptr, number, &answer);
  return answer;
}

void CrawdadJimmyMain::TellLevel(int32_t number) {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  if (level != nullptr && level->levelScript != nullptr) level->levelScript->HandleMessage(nullptr, number, 0);
}

// Example: with all three found and the delivery still pending he can be activated; once
// kDeliveryHeard clears it he cannot, until the race is won.
bool CrawdadJimmyMain::IsActivatable() {
  const bool raceWon = AskLevel(BayouLevelMain::kAskRaceWon);
  const bool onion = AskLevel(BayouLevelMain::kAskOnionFound);
  const bool sausage = AskLevel(BayouLevelMain::kAskSausageFound);
  const bool crawdad = AskLevel(BayouLevelMain::kAskCrawdadFound);
  const bool pending = AskLevel(BayouLevelMain::kAskPendingDelivery);
  // With the gumbo in and the race still to run he has nothing to say.
  return !(onion && sausage && crawdad && !pending && !raceWon);
}

// Example: with only the onion found, random 7 is odd and gives kStateAskSausage, while 8 gives
// kStateAskCrawdad. With the crawdad already in, the first block is skipped and the choice is
// between onion and sausage.
int32_t CrawdadJimmyMain::ChooseAsk(bool onion, bool sausage, bool crawdad, uint32_t random) {
  const bool even = random % 2 == 0;
  if (!crawdad) {
    if (onion && sausage) return kStateAskCrawdad;
    if (onion) return even ? kStateAskCrawdad : kStateAskSausage;
    if (sausage) return even ? kStateAskCrawdad : kStateAskOnion;
  }
  if (onion && !sausage) return kStateAskSausage;
  if (!onion && sausage) return kStateAskOnion;
  if (!onion && !sausage) return even ? kStateAskOnion : kStateAskSausage;
  return kStateIdle;
}

CrawdadJimmyMain::Item CrawdadJimmyMain::ChooseHint(bool onion, bool sausage, bool crawdad, uint32_t random) {
  const bool even = random % 2 == 0;
  if (!onion && !sausage && !crawdad) {
    // The order here differs from the Item enum, so the index is not an item value: random 5 gives
    // 5 % 3 = 2, the sausage.
    static constexpr Item kOfThree[3] = {kItemCrawdad, kItemOnion, kItemSausage};
    return kOfThree[random % 3];
  }
  if (!onion && !sausage) return even ? kItemOnion : kItemSausage;
  if (!onion && !crawdad) return even ? kItemOnion : kItemCrawdad;
  if (!sausage && !crawdad) return even ? kItemSausage : kItemCrawdad;
  // From here at most one item is missing, since each pair was handled above.
  if (!onion) return kItemOnion;
  if (!sausage) return kItemSausage;
  if (!crawdad) return kItemCrawdad;
  return kItemNone;
}

// Keep these names in lower case: OnSoundFinished compares them with a lowered sound name to know
// that a hint has ended.
const char* CrawdadJimmyMain::HintCue(Item item) {
  switch (item) {
    case kItemOnion: return "jimmy_b_cj_06";
    case kItemSausage: return "jimmy_b_cj_07";
    case kItemCrawdad: return "jimmy_b_cj_08";
    default: return "";
  }
}

const char* CrawdadJimmyMain::HintCamera(Item item) {
  switch (item) {
    case kItemOnion: return "camera_hintOnion";
    case kItemSausage: return "camera_hintsausage";
    case kItemCrawdad: return "camera_hintcrawdad";
    default: return "";
  }
}

void CrawdadJimmyMain::Activate() {
  const bool raceWon = AskLevel(BayouLevelMain::kAskRaceWon);
  // This ending needs both conditions: the gate opened by the challenge and the race won. It
  // returns before the delivery logic, which would otherwise praise the gumbo again because all
  // ingredients are still marked found.
  if (gateOpen && raceWon) {
    if (TorvaScript* pad = FindCritterScript(kJimmyPadName)) {
      TorvaScript::Deliver(*pad, this, ActivatorMain::kMessageFadeOut, 0);
    }
    if (!StartCutscene(kJimmyEvilPlanClass)) HandleMessage(this, kMessagePlanDone, 0);
    return;
  }
  const bool onion = AskLevel(BayouLevelMain::kAskOnionFound);
  const bool sausage = AskLevel(BayouLevelMain::kAskSausageFound);
  const bool crawdad = AskLevel(BayouLevelMain::kAskCrawdadFound);
  const bool pending = AskLevel(BayouLevelMain::kAskPendingDelivery);

  TakeControlFromHero();
  SwitchToCamera(kJimmyTalkCamera, 0.0f, false, 0.0f);
  // A fidget firing during the talk would change the state, and OnAnimationFinished would then
  // take the fidget branch and not give the hero back. A mutter would sound over the talk.
  CancelTimedMessage(kMutterTimer);
  CancelTimedMessage(kFidgetTimer);

  // Pending is not tested for a full set, so the arrival path relies on IsActivatable to keep the
  // gumbo scene from playing twice.
  if (onion && sausage && crawdad) {
    TellLevel(BayouLevelMain::kDeliveryHeard);
    SetState(kStateGumbo);
  } else if (!pending) {
    SetState(kStateNothing);
  } else {
    TellLevel(BayouLevelMain::kDeliveryHeard);
    // ChooseAsk returns kStateIdle only when all three are in, a case taken above, so an ask state
    // always comes back here.
    SetState(ChooseAsk(onion, sausage, crawdad, NextRandom()));
  }
}

void CrawdadJimmyMain::StartIdleTimers() {
  // Restarted, never doubled: a cutscene's end both uncovers Jimmy and tells him.
  CancelTimedMessage(kMutterTimer);
  CancelTimedMessage(kFidgetTimer);
  PostTimedMessage(kMutterTimer, RandomFloatInRange(3.0f, 10.0f), false);
  PostTimedMessage(kFidgetTimer, RandomFloatInRange(10.0f, 20.0f), false);
}

void CrawdadJimmyMain::OnTimer(int32_t id) {
  if (id == kMutterTimer) {
    // The cast drops the fraction: 2.7 becomes 2 and plays "bcj_jim02".
    const int32_t line = static_cast<int32_t>(RandomFloatInRange(1.0f, 4.0f));
    PlaySound(FormatString("bcj_jim%02d", line), kMutterSoundFlags, GetNode(), true, SoundNode::kDefaultMinDistance,
              SoundNode::kDefaultMaxDistance);
    PostTimedMessage(kMutterTimer, RandomFloatInRange(3.0f, 10.0f), false);
  } else if (id == kFidgetTimer) {
    // The next fidget is not posted here but when this clip ends, so the delay of 10 to 20 seconds
    // counts from the end of the last one.
    SetState(kStateFidget);
  } else if (id == kTalkTimer) {
    Activate();
  }
}

void CrawdadJimmyMain::GiveBackHero() {
  if (Taddo* hero = JimmyHero()) hero->EnableControl();
  RestorePlayerCamera(0.0f);
}

// Shows the item's camera while its cue plays. The hero stays without control until
// OnSoundFinished recognises the cue.
void CrawdadJimmyMain::PlayHint(Item item) {
  if (item == kItemNone) return;
  const char* cue = HintCue(item);
  if (SoundNode* sound = CreateSoundNode(cue, kHintSoundFlags, GetNode(), true); sound != nullptr && sound->IsAlive()) {
    sound->Play();
    const AssetHandle<WaveAsset> wave = sound->GetAsset();
    // The interface shows the cue's localized text.
    CoreServices::GetGameUi().QueueSubtitle(cue, wave ? wave->duration : 0.0f);
  }
  SwitchToCamera(HintCamera(item), 0.0f, false, 0.0f);
}

// Uses the stored state to tell which clip has ended.
void CrawdadJimmyMain::OnAnimationFinished() {
  switch (state) {
    case kStateFidget:
      PostTimedMessage(kFidgetTimer, RandomFloatInRange(10.0f, 20.0f), false);
      SetState(kStateIdle);
      break;
    case kStateAskCrawdad:
    case kStateAskOnion:
    case kStateAskSausage:
      StartIdleTimers();
      GiveBackHero();
      SetState(kStateIdle);
      break;
    case kStateNothing: {
      const bool onion = AskLevel(BayouLevelMain::kAskOnionFound);
      const bool sausage = AskLevel(BayouLevelMain::kAskSausageFound);
      const bool crawdad = AskLevel(BayouLevelMain::kAskCrawdadFound);
      // The flags are read again and the hint chosen only now, after the clip about bringing
      // nothing has ended.
      const Item item = ChooseHint(onion, sausage, crawdad, NextRandom());
      PlayHint(item);
      SetState(kStateIdle);
      // Nothing to hint at: nothing will end and give control back.
      if (item == kItemNone) GiveBackHero();
      break;
    }
    case kStateGumbo:
      GiveBackHero();
      if (auto achievements = AchievementsManager::GetInstance()) {
        achievements->OnGameEvent(kAchievementIngredients, 1);
      }
      // Without a cutscene there is no end to wait for, so the gate is opened at once through the
      // same message.
      if (!StartCutscene(kJimmyChallengeClass)) HandleMessage(this, kMessageGateOpen, 0);
      break;
    default:
      break;
  }
}

// Before the meeting he only idles; kMessageMet starts the timers later.
void CrawdadJimmyMain::OnScriptAboveRemoved(TorvaScript* /*removed*/) {
  SetState(kStateIdle);
  if (met) StartIdleTimers();
}

// Mutters report their end too, so the name is checked: only a hint's cue may return control and
// camera.
void CrawdadJimmyMain::OnSoundFinished(const std::string& soundName) {
  const std::string name = ToLower(soundName);
  for (Item item : {kItemOnion, kItemSausage, kItemCrawdad}) {
    if (name == HintCue(item)) {
      GiveBackHero();
      return;
    }
  }
}

void CrawdadJimmyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneStart: {
      CritterMain::HandleMessage(sender, number, argument);
      // Without the region there is no meeting to wait for: the pad must show.
      met = true;
      if (TorvaSceneNode* region = FindNodeInNameMap(kJimmyMeetRegion)) {
        if (TorvaScript* script = region->GetScript()) {
          bool triggered = false;
          script->HandleMessage(this, kJimmyRegionTriggeredQuery, &triggered);
          met = triggered;
        }
      }
      // Cleared first, so a zone without the gate counts as closed.
      gateOpen = false;
      if (TorvaScript* gate = FindCritterScript(kJimmyGateName)) {
        int32_t gateState = 0;
        gate->HandleMessage(this, BasicDoorMain::kMessageQueryState, &gateState);
        gateOpen = gateState != BasicDoorMain::kStateClosed;
      }
      if (met && gateOpen) {
        PlayCutsceneMusic("jimmyEvilPlan", false);
      } else if (met) {
        PlayCutsceneMusic("jimmyChallenge", false);
      } else {
        if (TorvaSceneNode* pad = FindNodeInNameMap(kJimmyPadName)) {
          pad->SetFlags(TorvaSceneNode::kFlagHidden, true, true);
        }
        PlayCutsceneMusic("taddoMeetsJimmyCutscene", false);
      }
      if (met) StartIdleTimers();
      return;
    }
    case kMessageArrived: {
      Taddo* hero = JimmyHero();
      // Control is taken only when the talk will follow. Otherwise no timer would be posted, and
      // the hero would stand there with nothing to release him.
      if (hero != nullptr && ToLower(hero->fields.targetLocation) == ToLower(kJimmyArrivalLocator) &&
          IsActivatable()) {
        hero->controlEnabled = false;
        PostTimedMessage(kTalkTimer, kTalkDelay, false);
      }
      return;
    }
    case kMessageMet:
      met = true;
      StartIdleTimers();
      SetState(kStateIdle);
      return;
    // With gateOpen set, the next Activate after a won race leads to the evil plan and not to
    // another talk.
    case kMessageGateOpen:
      gateOpen = true;
      StartIdleTimers();
      SetState(kStateIdle);
      if (TorvaScript* gate = FindCritterScript(kJimmyGateName)) {
        gate->HandleMessage(this, BasicDoorMain::kMessageSetOpen, 0);
      }
      return;
    case kMessagePlanDone: {
      if (Critter* grate = GetCritterManagerInterface().FindCritter(ToLower(kJimmyGrateName))) grate->Destroy();
      // The entry locator is set before the level change is requested, so the hero already carries
      // it when the change takes place.
      if (Taddo* hero = JimmyHero()) hero->SetNextEntryLocator(kJimmyLeaveLocator, false);
      if (LevelManager* levels = LevelManager::Get()) {
        levels->RequestLevelChange("game:\\levels\\bayou", "hurricanehannah", true, ScriptManager::GetGameTime(), true);
      }
      Kill();
      return;
    }
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

// Leaves the current animation running when the node is not a GatorNode or the clip is not found.
void CrawdadJimmyMain::PlayClip(const char* name) {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip(name)) model->SetAnimation(clip, false, false);
}

void CrawdadJimmyMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  // Stored before any clip starts, so OnAnimationFinished sees the state that belongs to that
  // clip.
  state = newState;
  switch (newState) {
    case kStateIdle:
      if (Critter* critter = GetCritter()) {
        critter->ResetToHome();
        if (const AssetHandle<AnimationClip> idle = critter->GetIdleAnimation()) critter->SetAnimation(idle, true, false);
      }
      break;
    case kStateFidget:
      if (auto* model = dynamic_cast<GatorNode*>(GetNode()); model != nullptr && fidgetClip) {
        model->SetAnimation(fidgetClip, false, false);
      }
      break;
    case kStateAskCrawdad: PlayClip("crawdadjimmy_askcrawdad"); break;
    case kStateAskOnion: PlayClip("crawdadjimmy_askonion"); break;
    case kStateAskSausage: PlayClip("crawdadjimmy_asksausage"); break;
    case kStateNothing: PlayClip("crawdadjimmy_taddohasnothing"); break;
    case kStateGumbo: PlayClip("crawdadjimmy_mightyfinegumbo"); break;
    default: break;
  }
}

GrateExitMain::GrateExitMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("grateExit_open");
}

// The base door handles the end of the clip first, while the script has not yet been killed.
void GrateExitMain::OnAnimationFinished() {
  BasicDoorMain::OnAnimationFinished();
  Kill();
}

// Adds only the clip; the state query and the open message that Jimmy sends are left to
// BasicDoorMain.
TimberGateMain::TimberGateMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("TimberGate_open");
}
