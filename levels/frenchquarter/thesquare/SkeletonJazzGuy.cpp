/*
 * Drives the musician who guards the museum gate, and the gate itself. Activate looks at what the
 * hero carries and chooses the solving scene, a one-time refusal scene, a spoken line or a wince
 * at bad playing. The musician's states start clips, and the ends of clips, sounds and timers move
 * him on, back to idle in the end. Both the solving scene and the direct route arrive at Solve,
 * which opens the gate by message and puts the horn and beret away.
 */
#include "levels/frenchquarter/thesquare/SkeletonJazzGuy.h"

#include "core/AchievementsManager.h"
#include "core/CutsceneMusic.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/StateLines.h"
#include "levels/frenchquarter/thesquare/SquareItems.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/CameraManager.h"
#include "objects/MonsterMain.h"
#include "objects/ShuffleBags.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "scene/ScriptManager.h"
#include "scene/SceneManager.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(SkeletonJazzGuyMain);
TORVA_REGISTER_SCRIPT(MuseumGateMain);

namespace {

constexpr const char* kSolution = "GatekeeperIntroDinoBossCutscene";
constexpr const char* kRefusal = "GatekeeperNoOpenCutscene";
constexpr const char* kBadHorn = "TaddoPlaysHornBadly";
constexpr uint32_t kBadHornFlags = 0x120;
constexpr float kShadowScale = 3.0f;

void SendEvent(int32_t event) {
  if (const std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    achievements->OnGameEvent(event, 1);
  }
}

// Goes to whichever script is on top of the hero's scripts at that moment; without a hero or a
// script nothing is sent.
void SendHeroTop(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Taddo* hero = thesquare::Hero();
  if (TorvaScript* top = hero != nullptr ? hero->GetScript() : nullptr) TorvaScript::Deliver(*top, sender, number, argument);
}

}  // namespace

SkeletonJazzGuyMain::SkeletonJazzGuyMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* musician = GetCritter();
  if (musician != nullptr) {
    musician->SetIdleClip(thesquare::Clip("skeletonjazzguy_idle"));
    musician->kind = kKind;
  }
  idle2Clip = thesquare::Clip("skeletonjazzguy_idle2");
  for (const char* name : {"skeletonjazzguy_gethorn", "skeletonjazzguy_entrydialogue003"}) {
    // Clips that didn't load are left out, so the shuffled list holds no empty entries.
    if (AssetHandle<AnimationClip> clip = thesquare::Clip(name)) talkClips.push_back(clip);
  }
  ShuffleHandles(talkClips);
  // Numbering starts at 2 because clip 01 is kept back for the first wince in SetState.
  CollectNumberedAnimations(badPlayingClips, "skeletonjazzguy_badplaying", "%s%02d", 2);
  if (musician != nullptr) {
    musician->SetShadow(true, kShadowScale * musician->GetRadius());
    musician->SetShadowParameter(musician->GetModel() ? musician->GetModel()->FindBone("move") : -1);
    musician->SetSoundSettings(musician->GetSoundDistance(), musician->GetSoundVolume(), SoundFlags::kDialogue);
  }
  RegisterBoolVariable("playedNoOpen", &playedNoOpen, false);
  RegisterBoolVariable("puzzleComplete", &puzzleComplete, false);
  SetState(kIdle);
}

void SkeletonJazzGuyMain::Blend(const AssetHandle<AnimationClip>& clip, bool loop) {
  auto* musician = dynamic_cast<GatorNode*>(GetNode());
  // An empty clip leaves the current animation running, so its end is what OnAnimationFinished
  // will then report.
  if (musician != nullptr && clip) musician->BlendToAnimation(clip, kBlend, loop, false);
}

// The known states cancel pending timers first, so an idle countdown can't break into a line or a
// wince. Idle sets a countdown to the second idle clip, whose end leads back to idle and a new
// countdown.
void SkeletonJazzGuyMain::SetState(int32_t newState) {
  state = newState;
  switch (newState) {
    case kIdle: {
      CancelAllTimedMessages();
      const Critter* musician = GetCritter();
      if (musician != nullptr) Blend(musician->GetIdleAnimation(), true);
      PostTimedMessage(kTimerIdle2, kIdleSeconds, false);
      return;
    }
    case kTalk:
      CancelAllTimedMessages();
      Blend(TakeNextShuffledHandle(talkClips), false);
      return;
    case kBadPlaying:
      CancelAllTimedMessages();
      if (firstBadPlayingDone) {
        Blend(TakeNextShuffledHandle(badPlayingClips), false);
      } else {
        // The first wince is always the same one; then it joins the others.
        const AssetHandle<AnimationClip> first = thesquare::Clip("skeletonjazzguy_badplaying01");
        Blend(first, false);
        // Added after it has been played, so that the first draw from the list comes with the next
        // wince.
        if (first) badPlayingClips.push_back(first);
        firstBadPlayingDone = true;
      }
      SendHeroTop(this, 20, 0);
      return;
    case kIdle2:
      CancelAllTimedMessages();
      Blend(idle2Clip, false);
      return;
    default:
      return;
  }
}

void SkeletonJazzGuyMain::OnTimer(int32_t id) {
  if (id == kTimerIdle2) SetState(kIdle2);
}

void SkeletonJazzGuyMain::Activate() {
  Taddo* hero = thesquare::Hero();
  if (hero == nullptr) return;
  CarriedObject* carried = hero->carriedObject.Get();
  // Anything but the horn counts as empty hands.
  const Horn* horn = carried != nullptr && carried->GetName() == "horn" ? dynamic_cast<const Horn*>(carried) : nullptr;
  ScriptManager& scripts = ScriptManager::Instance();
  // A horn with this mark solves the puzzle, ahead of the refusal scene, even if that has not been
  // played.
  if (horn != nullptr && horn->isjazzcat) {
    thesquare::SendTo("activator_skeletonJazzGuy", this, 20);
    if (scripts.GetFactory(kSolution) != nullptr) {
      scripts.CreateScript(kSolution, nullptr);
    } else {
      // If the scene's script isn't registered, the puzzle is solved directly and the gate can
      // still open.
      TorvaScript::Deliver(*this, this, kMessageSolved, 0);
    }
    return;
  }
  // Comes before the check for an ordinary horn, so the first visit gets the refusal even with one
  // in hand. The flag is set before the scene is created, so it plays once.
  if (!playedNoOpen && scripts.GetFactory(kRefusal) != nullptr) {
    playedNoOpen = true;
    scripts.CreateScript(kRefusal, nullptr);
    return;
  }
  hero->controlEnabled = false;
  thesquare::PlaceHeroAt("locator_taddoEndNoOpen");
  SwitchToCamera("camera_jazzGuyJamCam", 0.0f, false, 0.0f);
  if (horn != nullptr) {
    // The end of this sound, caught in OnSoundFinished, is what starts the wince, so the
    // musician's state isn't changed here.
    PlaySound(kBadHorn, kBadHornFlags, GetNode(), true, 0.0f, 0.0f);
    hero->PushStateScript("TaddoPlayHorn");
  } else {
    SetState(kTalk);
  }
}

void SkeletonJazzGuyMain::OnAnimationFinished() {
  if (state == kTalk || state == kBadPlaying) {
    RestorePlayerCamera(1.0f);
    // The state must be read before SetState(kIdle) overwrites it, or the event would be lost.
    if (state == kBadPlaying) SendEvent(kEventWince);
    SetState(kIdle);
  } else if (state == kIdle2) {
    SetState(kIdle);
  }
}

void SkeletonJazzGuyMain::OnSoundFinished(const std::string& soundName) {
  // Compared without regard to case; other sounds from the musician change nothing.
  if (ToLower(soundName) == ToLower(kBadHorn)) SetState(kBadPlaying);
}

void SkeletonJazzGuyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      CritterMain::HandleMessage(sender, number, argument);
      // Cues the music of whichever scene comes next: the refusal until it has been played, then
      // the solution.
      PlayCutsceneMusic(playedNoOpen ? "gatekeeperIntroDinoBoss" : "gatekeeperNoOpen", false);
      return;
    case kMessageIdle:
      SetState(kIdle);
      return;
    case kMessageJazzHorn:
      // Counts the refusal as played, so Activate skips that scene from here on.
      playedNoOpen = true;
      PlayCutsceneMusic("gatekeeperIntroDinoBoss", false);
      return;
    case kMessageSolved:
      Solve();
      return;
    case kMessagePuzzleComplete:
      if (argument.PointsTo<bool>()) argument.WriteBool(puzzleComplete);
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void SkeletonJazzGuyMain::Solve() {
  SetState(kIdle);
  thesquare::SendTo("MuseumGate", this, MuseumGateMain::kMessageOpen);
  if (Critter* beret = thesquare::FindCritter(thesquare::kBeret)) {
    // The beret is taken off its parent and put in the scene on its own before it goes home, then
    // hidden.
    beret->DetachKeepChildren();
    TorvaEngine* engine = TorvaEngine::Instance();
    if (SceneManager* scene = engine != nullptr ? engine->GetSceneManager() : nullptr) scene->AddNode(beret, 0);
    beret->ResetToHome();
    SetBeretVisible(beret, false);
  }
  Taddo* hero = thesquare::Hero();
  Horn* horn = nullptr;
  if (hero != nullptr) {
    // Taken before the drop message, since afterwards the hero may no longer hold the horn. If he
    // carries none, the one in the scene is looked up by name.
    horn = dynamic_cast<Horn*>(hero->carriedObject.Get());
    hero->clipFinished = true;
    SendHeroTop(this, TaddoMain::kMessageDrop, 1);
    hero->RequestCelebrate();
  }
  if (horn == nullptr) horn = dynamic_cast<Horn*>(thesquare::FindCritter("Horn"));
  if (horn != nullptr) {
    horn->ResetToHome();
    thesquare::SetHidden(horn, true);
    // Without the mark the horn counts as an ordinary one, so bringing it back can't solve the
    // puzzle again.
    horn->isjazzcat = false;
  }
  puzzleComplete = true;
  SendEvent(kEventGateOpen);
}

MuseumGateMain::MuseumGateMain(TorvaSceneNode* node)
    : CritterMain(node), openClip(thesquare::Clip("museumGate_open")), closeClip(thesquare::Clip("museumGate_close")) {
  SetState(kClosed);
}

void MuseumGateMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument argument) {
  if (number == kMessageOpen) {
    SetState(kOpen);
  } else if (number == kMessageIsOpen && argument.PointsTo<bool>()) {
    argument.WriteBool(state == kOpen);
  }
}

void MuseumGateMain::LoadVariables(const TextData& section) {
  CritterMain::LoadVariables(section);
  state = section.GetInt("state", kClosed);
  auto* gate = dynamic_cast<GatorNode*>(GetNode());
  // A gate saved in another state keeps the closed look given by the constructor.
  if (state != kOpen || gate == nullptr || !openClip) return;
  // Saved open: shown open at once.
  gate->SetAnimation(openClip, false, false);
  // Moves the clip to its end, so the gate stands open without playing the opening. SetState is
  // avoided here because it would start the clip from the beginning.
  if (const AnimationInstanceRef instance = gate->GetAnimation()) instance->SetTime(openClip->GetDuration());
}

std::string MuseumGateMain::SaveVariables() { return SaveCritterStateLines(*this, state); }

// The state is stored even when the node can't show it, so queries and saves still see the new
// value.
void MuseumGateMain::SetState(int32_t newState) {
  state = newState;
  auto* gate = dynamic_cast<GatorNode*>(GetNode());
  if (gate == nullptr) return;
  if (newState == kOpen) {
    gate->SetAnimation(openClip, false, false);
    gate->SetAnimationSpeed(kOpenRate);
  } else if (newState == kClosed) {
    gate->SetAnimation(stillClip, false, false);
  }
}
