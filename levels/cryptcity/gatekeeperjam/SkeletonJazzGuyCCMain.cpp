/*
 * Plays the call half of a call-and-response puzzle and runs what follows each answer. Using him
 * leads to StartJam, which puts the jam script on the hero; that script then names a phrase by
 * kJazzPhrase and posts timers here that play it or bring the verdict. While a phrase plays,
 * Update flashes the bars by the note times, but the end of the horn sound is what gives the hero
 * his turn. SetState swaps which of two critters is seen, and the second one's script sends its
 * clip and sound ends back here.
 */
#include "levels/cryptcity/gatekeeperjam/SkeletonJazzGuyCCMain.h"

#include "core/Globals.h"
#include "core/HudInterface.h"
#include "foundation/Strings.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperTryAgainMenu.h"
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/GameCam.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "player/TaddoCutScene.h"
#include "player/TaddoHero.h"
#include "render/models/GatorModel.h"
#include "render/models/ModelCache.h"
#include "scene/SceneManager.h"
#include "scene/ScriptManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(SkeletonJazzGuyCCMain);
TORVA_REGISTER_SCRIPT(SkeletonJazzGuyCCCollapseMain);

namespace {

using namespace gatekeeper;

constexpr const char* kIdleClip = "skeletonjazzguy_idle";
constexpr const char* kCollapsedIdleClip = "skeletonjazzguycollapse_idle";
constexpr const char* kTryAgainClip = "skeletonJazzGuyCollapse_gkJamDialogue004";
constexpr const char* kGiveUpClip = "skeletonJazzGuyCollapse_gkJamDialogue005";
constexpr const char* kHornPrefix = "ccgj_horn";
constexpr size_t kHornPrefixLength = 9;
constexpr const char* kHarpCamera = "camera_harpPuzzle";
constexpr const char* kHarpEndCamera = "camera_harpPuzzleEnd";
constexpr const char* kCommentsCamera = "camera_SJGcomments";
// The hero walks through him.
constexpr int32_t kPassThroughKind = kCritterVehicle;

void LoopIdle(Critter* critter) {
  if (critter != nullptr && critter->GetIdleAnimation()) critter->SetAnimation(critter->GetIdleAnimation(), true, false);
}

}  // namespace

// The double is spawned and stored in collapseCritter before SetState runs, because SetState finds
// it through GetCollapsed in order to hide it.
SkeletonJazzGuyCCMain::SkeletonJazzGuyCCMain(TorvaSceneNode* node)
    : CritterMain(node), noteTimes(ParseGatekeeperNoteTimes(GetGlobals().gatekeeperNoteTiming)) {
  Critter* critter = GetCritter();
  if (critter != nullptr) {
    critter->kind = kPassThroughKind;
    critter->SetIdleClip(FindHeroClip(kIdleClip));
    critter->SetShadow(true, critter->GetRadius() * 4.0f);
    const GatorModel* model = critter->GetModel() ? critter->GetModel().Get() : nullptr;
    critter->SetPivotBone(model != nullptr ? model->FindBone("move") : -1);

    ModelCache* models = GetModelCache();
    Critter* collapsed = GetCritterManagerInterface().SpawnCritter(
        kCollapsedName, "skeletonjazzguycccollapse", "collapsed",
        models != nullptr ? models->Get("skeletonjazzguycollapse_base") : ModelHandle(), critter->GetWorldPosition(),
        critter->GetWorldRotation(), critter->GetZoneId());
    if (collapsed != nullptr) {
      collapsed->kind = kPassThroughKind;
      collapsed->SetIdleClip(FindHeroClip(kCollapsedIdleClip));
      // The double's script keeps the sender of this message as its owner; without it the ends of
      // the dialogue clips, which play on the double, would not come back here.
      Send(collapsed->GetScript(), this, kMessageLink, 0);
      collapseCritter = collapsed;
    }
  }
  RegisterBoolVariable("solved", &solved, false);
  SetState(kStanding);
}

SkeletonJazzGuyCCMain::~SkeletonJazzGuyCCMain() = default;

Critter* SkeletonJazzGuyCCMain::GetCollapsed() const { return dynamic_cast<Critter*>(collapseCritter.Get()); }

void SkeletonJazzGuyCCMain::Activate() {
  if (!solved) Send(this, this, kJazzStartJam, 0);
}

void SkeletonJazzGuyCCMain::StartJam() {
  SwitchToCamera(kHarpCamera, 0.0f, false, 0.0f);
  CoreServices::GetHud().SetFadeTime(0.0f);
  Taddo* hero = FindJamHero();
  if (hero == nullptr) return;
  // The script must be attached before kJamStart is sent: the message goes to whatever GetScript
  // returns at that moment.
  hero->AttachScriptByName("TaddoGatekeeperJam");
  hero->clipFinished = false;
  Send(hero->GetScript(), this, kJamStart, 0);
}

void SkeletonJazzGuyCCMain::PlayPhrase() {
  // A nonzero time means a phrase is still running, so a second request is dropped instead of
  // restarting it; StopPhrase returns the time to 0.
  if (playbackTime != 0.0f) return;
  // A phrase the melody does not have plays nothing.
  if (phraseIndex < 0 || phraseIndex >= GetGatekeeperMelody().phraseCount) return;
  TorvaSceneNode* cueNode = collapseCritter.Get();
  // The cue number counts from 1 after a leading zero: phraseIndex 2 asks for "ccgj_horn03". It
  // plays on the double's node while that exists, otherwise on his own; the double's script passes
  // the sound's end back here.
  PlaySound(kHornPrefix + std::string("0") + std::to_string(phraseIndex + 1), SoundFlags::kNotify,
            cueNode != nullptr ? cueNode : GetNode(), true, 0.0f, 0.0f);
  noteIndex = 0;
  EnableUpdate();
}

void SkeletonJazzGuyCCMain::StopPhrase() {
  DisableUpdate();
  playbackTime = 0.0f;
}

// A phrase end is the index just past its last note, and noteIndex starts at 0 for each phrase, so
// phrases build up: with ends 3 and 5, phrase 0 flashes notes 0 to 2 and phrase 1 flashes notes 0
// to 4.
void SkeletonJazzGuyCCMain::Update() {
  const GatekeeperMelody& melody = GetGatekeeperMelody();
  if (phraseIndex < 0 || phraseIndex >= static_cast<int32_t>(melody.phraseEnds.size())) {
    StopPhrase();
    return;
  }
  playbackTime += GatorNode::GetClock().GetStep();
  // Held to the number of notes, so a phrase end beyond them cannot index past the array.
  const int32_t end = std::min<int32_t>(melody.phraseEnds[static_cast<size_t>(phraseIndex)],
                                        static_cast<int32_t>(melody.notes.size()));
  // A note past the timing list sounds at once.
  const auto timeOf = [this](int32_t note) {
    return note < static_cast<int32_t>(noteTimes.size()) ? noteTimes[static_cast<size_t>(note)] : 0.0f;
  };
  // A loop, since one long frame can pass several notes: with times 0.5 and 0.6, a step from 0.45
  // to 0.65 flashes both. The index moves on even when a bar is missing, so the loop cannot stall.
  while (noteIndex < end && playbackTime > timeOf(noteIndex)) {
    if (Critter* bar = FindBar(melody.notes[static_cast<size_t>(noteIndex)])) Send(bar->GetScript(), this, kBarFlash, 0);
    ++noteIndex;
  }
  if (noteIndex >= end) StopPhrase();
}

void SkeletonJazzGuyCCMain::OnTimer(int32_t id) {
  switch (id) {
    case kJazzTimerPlay:
    case kJazzTimerNext:
      PlayPhrase();
      break;
    case kJazzTimerSolved:
      Send(this, this, kJazzSolved, 0);
      break;
    case kJazzTimerWrong:
      Send(this, this, kJazzWrongNote, 0);
      break;
    default:
      break;
  }
}

void SkeletonJazzGuyCCMain::OnSoundFinished(const std::string& soundName) {
  // Only the first nine characters are compared, in lower case, so the cue of any phrase counts
  // and other sounds are ignored.
  if (soundName.size() < kHornPrefixLength || ToLower(soundName.substr(0, kHornPrefixLength)) != kHornPrefix) return;
  if (Taddo* hero = FindJamHero()) Send(hero->GetScript(), this, kJamYourTurn, 0);
}

void SkeletonJazzGuyCCMain::OnSolved() {
  Send(FindNamedScript(kJazzPadName), this, kMessagePadRetire, 0);
  solved = true;
  DestroyCritter(kPinHitName);
  if (Taddo* hero = FindJamHero()) hero->PopScriptsToBase();
  ScriptManager::Instance().CreateScript("TheGatesOpenCutscene", nullptr);
}

void SkeletonJazzGuyCCMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageZoneLoaded: {
      CritterMain::HandleMessage(sender, number, argument);
      // A solved puzzle goes straight to collapsed. Otherwise, without the arrival locator he
      // stays as he is and so does the pad; with it, the pad is hidden unless the arrival was
      // already flown through.
      if (solved) {
        SetState(kCollapsed);
        break;
      }
      LocatorManager* locators = GetLocatorManager();
      const Locator* arrival = locators != nullptr ? locators->FindLocator(kArrivalLocator) : nullptr;
      if (arrival == nullptr) break;
      if (ArrivalFlownThrough()) {
        SetState(kCollapsed);
      } else {
        ShowCritter(kJazzPadName, false);
      }
      break;
    }
    case kJazzToCollapsed:
      // Accepted only while standing: during a dialogue it would change the state, and
      // OnAnimationFinished would then skip the step that follows the dialogue.
      if (state == kStanding) SetState(kCollapsed);
      break;
    case kJazzStartJam:
      StartJam();
      break;
    case kJazzPhrase:
      phraseIndex = argument.AsInt32();
      break;
    case kJazzPlayPhrase:
      PlayPhrase();
      break;
    case kJazzWrongNote: {
      SetState(kCollapsed);
      TorvaEngine* engine = TorvaEngine::Instance();
      if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) {
        scene->AddNode(new GatekeeperTryAgainMenu(this), 0);
      }
      break;
    }
    case kJazzSolved:
      OnSolved();
      break;
    case kJazzGatesOpenEnded:
      SetState(kCollapsed);
      break;
    case kJazzTryAgain:
      SwitchToCamera(kCommentsCamera, 0.0f, false, 0.0f);
      SetState(kTryAgainDialogue);
      break;
    case kJazzGiveUp:
      ShowCritter(kJazzPadName, true);
      DestroyCritter(kPinHitName);
      SwitchToCamera(kCommentsCamera, 0.0f, false, 0.0f);
      SetState(kGiveUpDialogue);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

void SkeletonJazzGuyCCMain::PlayDialogue(const char* clip) {
  Critter* collapsed = GetCollapsed();
  const AssetHandle<AnimationClip> handle = FindHeroClip(clip);
  // With no double or no clip there would be no clip end to wait for, so the dialogue counts as
  // finished at once and the puzzle goes on.
  if (collapsed == nullptr || !handle) {
    OnAnimationFinished();
    return;
  }
  collapsed->SetAnimation(handle, false, false);
}

void SkeletonJazzGuyCCMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  // Set before the switch because PlayDialogue may call OnAnimationFinished at once, which reads
  // state and enters SetState again. After the switch state may differ from newState, so nothing
  // that relies on newState belongs there.
  state = newState;
  Critter* self = GetCritter();
  Critter* collapsed = GetCollapsed();
  switch (newState) {
    case kStanding:
      LoopIdle(self);
      ShowNode(self, true);
      ShowNode(collapsed, false);
      break;
    case kCollapsed:
      ShowNode(self, false);
      ShowNode(collapsed, true);
      LoopIdle(collapsed);
      break;
    case kGiveUpDialogue:
      PlayDialogue(kGiveUpClip);
      break;
    case kTryAgainDialogue:
      PlayDialogue(kTryAgainClip);
      break;
    default:
      break;
  }
}

// Reached for the double's clips through its script; outside the two dialogue states it does
// nothing. Both branches go to collapsed first, which puts the double back on its idle loop.
void SkeletonJazzGuyCCMain::OnAnimationFinished() {
  if (state == kTryAgainDialogue) {
    SetState(kCollapsed);
    SwitchToCamera(kHarpCamera, 0.0f, false, 0.0f);
    CoreServices::GetHud().SetFadeTime(0.0f);
    // The hero's script went back to its first phrase on the wrong note, so this index must return
    // to 0 as well to keep the two in step.
    phraseIndex = 0;
    Send(this, this, kJazzPlayPhrase, 0);
  } else if (state == kGiveUpDialogue) {
    SetState(kCollapsed);
    Taddo* hero = FindJamHero();
    if (hero != nullptr) {
      if (auto* jam = dynamic_cast<TaddoGatekeeperJam*>(hero->GetScript())) jam->Kill();
      hero->SetFlags(TorvaSceneNode::kFlagHidden, false, false);
    }
    RestorePlayerCamera(0.0f);
    SnapHeroCameraTo(SwitchToCamera(kHarpEndCamera, 0.0f, false, 0.0f));
    RestorePlayerCamera(1.0f);
  }
}

SkeletonJazzGuyCCCollapseMain::SkeletonJazzGuyCCCollapseMain(TorvaSceneNode* node) : TorvaScript(node) {}

SkeletonJazzGuyCCCollapseMain::~SkeletonJazzGuyCCCollapseMain() = default;

// The original sender is passed on, not this script. Messages other than these two go no further.
void SkeletonJazzGuyCCCollapseMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLink) {
    owner = ScriptRef(sender);
  } else if (number == kJazzGatesOpenEnded) {
    if (TorvaScript* jazzGuy = owner.Get()) TorvaScript::Deliver(*jazzGuy, sender, number, argument);
  }
}

void SkeletonJazzGuyCCCollapseMain::OnAnimationFinished() {
  if (TorvaScript* jazzGuy = owner.Get()) jazzGuy->OnAnimationFinished();
}

void SkeletonJazzGuyCCCollapseMain::OnSoundFinished(const std::string& soundName) {
  if (TorvaScript* jazzGuy = owner.Get()) jazzGuy->OnSoundFinished(soundName);
}
