/*
 * Runs the answer half of the puzzle on the hero: during his turn it reads the input, moves him
 * along the bars and checks each struck bar against the melody. kJamStart puts him at the harp
 * listening, kJamYourTurn gives him control, and a strike goes through the strike double, which
 * sounds the bar and reports back so that play can go on. The script keeps its own place in the
 * melody and tells the jazz guy the next phrase or, by timers on his script, the verdict.
 */
#include "levels/cryptcity/gatekeeperjam/TaddoGatekeeperJam.h"

#include <numbers>

#include "core/TaddoGameOptions.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperJam.h"
#include "levels/cryptcity/gatekeeperjam/GatekeeperMelody.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/ModelCache.h"
#include "scene/InputDevice.h"
#include "scene/InputManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(TaddoGatekeeperJam);
TORVA_REGISTER_SCRIPT(TaddoPinHitMain);

namespace {

using namespace gatekeeper;

constexpr const char* kHarpLocatorPrefix = "locator_playGateHarp";
constexpr const char* kJamIdleClip = "taddo_idle01";
constexpr const char* kPinHitClip = "taddopinhit_hit";
constexpr int32_t kStrikeLandTimer = 0;

const Locator* JamLocator(const std::string& name) {
  LocatorManager* locators = GetLocatorManager();
  return locators != nullptr ? locators->FindLocator(name) : nullptr;
}

InputManager* JamInput() {
  TorvaEngine* engine = TorvaEngine::Instance();
  return engine != nullptr ? engine->GetInputManager() : nullptr;
}

TorvaScript* JazzGuy() { return FindNamedScript(kJazzGuyName); }

void PostJazzTimer(int32_t id, float delay) {
  if (TorvaScript* jazzGuy = JazzGuy()) jazzGuy->PostTimedMessage(id, delay, false);
}

// What the player asked for this frame at the harp.
struct HarpInput {
  bool strike = false;
  bool left = false;
  bool right = false;
};

// On the pad a strike needs a fresh press, but the d-pad and stick count while held, so he keeps
// stepping as each move ends. A stick at -0.6 reads as left, one at 0.4 as nothing. Without a
// device the keys and the menu command still work.
HarpInput ReadHarpInput() {
  HarpInput read;
  const InputManager* input = JamInput();
  if (input == nullptr) return read;
  const TaddoGameOptions& options = GetGameOptions();
  const InputDevice* device = input->GetActiveDevice();
  const int command = input->GetMenuDirection();
  float stickX = 0.0f;
  float stickY = 0.0f;
  if (device != nullptr) device->GetLeftStick(stickX, stickY);
  read.strike = (device != nullptr && device->WasPressed(PadButtonNumber::A)) || command == kMenuAccept ||
                input->KeyWasPressed(options.keyAttack) || input->KeyWasPressed(options.keyJump);
  read.left = (device != nullptr && device->IsDown(PadButtonNumber::DPadLeft)) ||
              stickX < -TaddoGatekeeperJam::kStickThreshold || command == kMenuLeft ||
              input->KeyWasPressed(options.keyLeft);
  read.right = (device != nullptr && device->IsDown(PadButtonNumber::DPadRight)) ||
               stickX > TaddoGatekeeperJam::kStickThreshold || command == kMenuRight ||
               input->KeyWasPressed(options.keyRight);
  return read;
}

}  // namespace

TaddoGatekeeperJam::TaddoGatekeeperJam(TorvaSceneNode* node) : CritterMain(node), idleClip(FindHeroClip(kJamIdleClip)) {
  for (int32_t i = 0; i < kPositionCount; ++i) {
    if (const Locator* spot = JamLocator(kHarpLocatorPrefix + std::to_string(i))) {
      harpPositions[static_cast<size_t>(i)] = spot->location;
    }
  }
  state = kAtGate;
  PlaceAtApproach();
  EnableUpdate();
}

TaddoGatekeeperJam::~TaddoGatekeeperJam() = default;

void TaddoGatekeeperJam::PlaceAt(const Vector3& point) {
  if (TorvaSceneNode* node = GetNode()) node->SetWorldPosition(point);
}

void TaddoGatekeeperJam::PlaceAtApproach() {
  TorvaSceneNode* node = GetNode();
  const Locator* approach = JamLocator(kApproachLocator);
  if (node != nullptr && approach != nullptr) {
    node->SetWorldPosition(approach->location);
    node->SetRotationFromDirection(approach->k);
    node->InvalidateWorldTransform();
  }
  LoopIdle();
}

void TaddoGatekeeperJam::LoopIdle() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr || !idleClip) return;
  const AnimationInstanceRef playing = model->GetAnimation();
  // SetState comes here after each move and strike, so a clip that already plays is left to run on
  // instead of being set again.
  if (playing && playing->GetClip().Get() == idleClip.Get()) return;
  model->SetAnimation(idleClip, true, false);
}

Critter* TaddoGatekeeperJam::GetCurrentBar() const { return FindBar(position); }

void TaddoGatekeeperJam::SetGlow(bool on) {
  if (Critter* bar = GetCurrentBar()) Send(bar->GetScript(), this, kBarGlow, on ? 1 : 0);
}

// SetGlow acts on the bar at position, so the old bar must go dark before position changes: from 3
// to 2, bar 3 goes off, then bar 2 comes on.
void TaddoGatekeeperJam::MoveToBar(int32_t p) {
  SetGlow(false);
  position = p;
  SetGlow(true);
}

// The phrase index is sent before the timer that plays it is posted. MoveToBar lights the start
// bar, but entering kListening darkens it again until the hero's turn.
void TaddoGatekeeperJam::StartJam() {
  MoveToBar(kStartPosition);
  PlaceAt(harpPositions[kStartPosition]);
  TorvaScript* jazzGuy = JazzGuy();
  Send(jazzGuy, this, kJazzPhrase, 0);
  PostJazzTimer(kJazzTimerNext, kFirstPhraseDelay);
  SetState(kListening);

  TorvaSceneNode* hero = GetNode();
  if (hero == nullptr) return;
  ModelCache* models = GetModelCache();
  TorvaSceneNode* jazzNode = jazzGuy != nullptr ? jazzGuy->GetNode() : nullptr;
  Critter* pinHit = GetCritterManagerInterface().SpawnCritter(
      kPinHitName, kPinHitName, kPinHitName, models != nullptr ? models->Get("taddopinhit_base") : ModelHandle(),
      Vector3(0.04f, 0.21f, -0.04f), Quaternion::FromEulerAngles(0.0f, std::numbers::pi_v<float>, 0.0f),
      jazzNode != nullptr ? jazzNode->GetZoneId() : 0);
  if (pinHit != nullptr) {
    // Taken from its spawn parent and hung under the hero, so the spawn position becomes an offset
    // from him and the double moves along the bars with him.
    pinHit->DetachKeepChildren();
    hero->AddChild(pinHit);
    pinHit->InvalidateWorldTransform();
  }
  hero->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
}

// kStriking has no case here and none in Update, so the glow stays on and input is ignored until
// the strike lands.
void TaddoGatekeeperJam::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  switch (newState) {
    case kAtGate:
      PlaceAtApproach();
      break;
    case kPlaying:
      SetGlow(true);
      LoopIdle();
      break;
    case kMovingLeft:
    case kMovingRight:
      moveProgress = 0.0f;
      break;
    case kListening:
      SetGlow(false);
      LoopIdle();
      break;
    default:
      break;
  }
}

void TaddoGatekeeperJam::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kJamStart:
      SetState(kAtGate);
      StartJam();
      break;
    case kJamYourTurn:
      SetState(kPlaying);
      break;
    case kJamStrikeLanded:
      // A strike that ended a phrase or was wrong has already moved on to kListening, and its
      // landing is reported 0.15 s later; without this test that report would hand him the turn
      // too early.
      if (state == kStriking) SetState(kPlaying);
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

// playedIndex counts from the first note of the melody, and each new phrase starts again from
// there. With phrase ends 3 and 5 and five notes, the third right strike resets it to 0 and moves
// to phrase 1; then five right strikes finish the melody.
void TaddoGatekeeperJam::UpdatePlaying() {
  const HarpInput input = ReadHarpInput();
  if (input.strike) {
    Critter* bar = GetCurrentBar();
    if (Critter* pinHit = FindNamedCritter(kPinHitName)) {
      Send(pinHit->GetScript(), this, kBarStruck, static_cast<TorvaSceneNode*>(bar));
    }
    const GatekeeperMelody& melody = GetGatekeeperMelody();
    const auto played = static_cast<size_t>(playedIndex);
    if (played < melody.notes.size() && position == melody.notes[played]) {
      ++playedIndex;
      // Tested before the phrase end: when the last phrase ends together with the melody, the
      // branch below would ask for a further phrase instead of reporting the puzzle solved.
      if (static_cast<size_t>(playedIndex) >= melody.notes.size()) {
        PostJazzTimer(kJazzTimerSolved, kAnswerDelay);
        SetState(kListening);
        return;
      }
      if (static_cast<size_t>(phrase) < melody.phraseEnds.size() &&
          playedIndex == melody.phraseEnds[static_cast<size_t>(phrase)]) {
        playedIndex = 0;
        ++phrase;
        Send(JazzGuy(), this, kJazzPhrase, phrase);
        PostJazzTimer(kJazzTimerNext, kAnswerDelay);
        SetState(kListening);
        return;
      }
      // No return here: a step asked for in the same frame still runs and replaces kStriking with
      // a move, and the report that the strike landed is then ignored.
      SetState(kStriking);
    } else {
      playedIndex = 0;
      phrase = 0;
      PostJazzTimer(kJazzTimerWrong, kAnswerDelay);
      SetState(kListening);
      return;
    }
  }
  // Left wins when both are asked for, and the bounds keep position within 0 to 5.
  if (input.left) {
    if (position > 0) {
      previousPosition = position;
      MoveToBar(position - 1);
      SetState(kMovingLeft);
    }
  } else if (input.right && position < kPositionCount - 1) {
    previousPosition = position;
    MoveToBar(position + 1);
    SetState(kMovingRight);
  }
}

void TaddoGatekeeperJam::Update() {
  switch (state) {
    case kAtGate: {
      auto* hero = dynamic_cast<Critter*>(GetNode());
      if (hero != nullptr) MoveNode(hero->GetGravity());
      break;
    }
    case kPlaying:
      UpdatePlaying();
      break;
    case kMovingLeft:
    case kMovingRight: {
      // At 60 steps a second each step adds 0.1, so a move takes about ten of them. position
      // already names the target, because MoveToBar ran before the move state was entered.
      moveProgress += kMoveRate * GatorNode::GetClock().GetStep();
      const Vector3& to = harpPositions[static_cast<size_t>(position)];
      if (moveProgress >= 1.0f) {
        PlaceAt(to);
        SetState(kPlaying);
      } else {
        // The squared weight starts slowly and ends fast: at half progress he has covered a
        // quarter of the way.
        const float w = moveProgress * moveProgress;
        PlaceAt(harpPositions[static_cast<size_t>(previousPosition)] * (1.0f - w) + to * w);
      }
      break;
    }
    default:
      break;
  }
}

void TaddoGatekeeperJam::Kill() {
  SetGlow(false);
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) hero->clipFinished = true;
  CritterMain::Kill();
}

TaddoPinHitMain::TaddoPinHitMain(TorvaSceneNode* node) : CritterMain(node), hitClip(FindHeroClip(kPinHitClip)) {
  state = kRest;
  if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetAnimation(restClip, false, false);
}

TaddoPinHitMain::~TaddoPinHitMain() = default;

void TaddoPinHitMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (newState == kRest) {
    if (model != nullptr) model->SetAnimation(restClip, false, false);
  } else if (newState == kStriking) {
    if (model != nullptr && hitClip) {
      model->SetAnimation(hitClip, false, false);
      if (const AnimationInstanceRef playing = model->GetAnimation()) playing->SetTime(0.0f);
    }
    // Posted even when there is no clip, because the hero stays in kStriking until the landing is
    // reported.
    PostTimedMessage(kStrikeLandTimer, kLandDelay, false);
  }
}

void TaddoPinHitMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kBarStruck) {
    // An argument of another type leaves no target: the strike still lands and the hero is still
    // told, but no bar sounds.
    targetBar = argument.PointsTo<TorvaSceneNode>() ? argument.As<TorvaSceneNode>() : nullptr;
    SetState(kStriking);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void TaddoPinHitMain::OnTimer(int32_t id) {
  if (id != kStrikeLandTimer) return;
  if (InputManager* input = JamInput()) {
    if (InputDevice* device = input->GetActiveDevice()) device->SetRumble(1.0f, -0.02f, 1.0f, -0.02f, 0.25f);
  }
  // The link is read only now, so a bar gone since the press gives null and is skipped.
  if (TorvaSceneNode* bar = targetBar.Get()) Send(bar->GetScript(), this, kBarStruck, 0);
  targetBar.Clear();
  if (Taddo* hero = FindJamHero()) Send(hero->GetScript(), this, kJamStrikeLanded, 0);
}

void TaddoPinHitMain::OnAnimationFinished() {
  // The clip and the landing timer run apart; the end of the clip only brings the double back to
  // rest.
  if (state == kStriking) SetState(kRest);
}
