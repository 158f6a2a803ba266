/*
 * Runs the bell puzzle from the aimed urns to the opened door. Urn reports set a count that starts
 * and paces a repeating timer; while the lantern is lit, each tick makes one of two ringers swing,
 * and the ringer's own delayed message comes back as the strike. The bell tests for the solution
 * only when it is struck, then goes by timers through the solved and door-opened states before
 * giving the camera back. The region script beside it starts the moles on entry and speaks the
 * hints.
 */
#include "levels/cryptcity/mausoleum/BellMain.h"

#include <algorithm>
#include <vector>

#include "core/AchievementsManager.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/cryptcity/gatekeeperjam/BarMain.h"
#include "levels/common/LevelLookups.h"
#include "levels/cryptcity/mausoleum/MausoleumNames.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "objects/GameCam.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(GwistlethorpeMausoleumRegionMain);
TORVA_REGISTER_SCRIPT(BellMain);
TORVA_REGISTER_SCRIPT(BellRingerMain);
TORVA_REGISTER_SCRIPT(BellRingerLeftMain);
TORVA_REGISTER_SCRIPT(BellRingerRightMain);
TORVA_REGISTER_SCRIPT(DoorExitMain);

namespace {

using namespace mausoleum;
using level_common::FindCritter;

TorvaScript* FindScript(const std::string& name) { return level_common::TopScriptOf(name); }

constexpr const char* kRemovedPads[] = {"activator_A", "activator_B", "activator_C", "activator_lantern",
                                        "activator_locator_fireFliesA", "activator_locator_fireFliesB"};

void PlayOnce(TorvaSceneNode* node, const AssetHandle<AnimationClip>& clip) {
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr && clip) model->SetAnimation(clip, false, false);
}

Taddo* MausoleumHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void Send(TorvaScript* receiver, TorvaScript* sender, int32_t number, MessageArgument argument = {}) {
  if (receiver != nullptr) TorvaScript::Deliver(*receiver, sender, number, argument);
}

}  // namespace

GwistlethorpeMausoleumRegionMain::GwistlethorpeMausoleumRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

GwistlethorpeMausoleumRegionMain::~GwistlethorpeMausoleumRegionMain() = default;

void GwistlethorpeMausoleumRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  if (CritterManager* critters = GetCritterManager()) {
    critters->StartScriptsByPrefix("mondomole", GetNode() != nullptr ? GetNode()->GetZoneId() : 0);
  }
}

// Hint 0 is spoken while the net exists and does not report a catch, hints 1 and 2 while no urn
// reports having moved. After speaking, hint 1 returns true and hints 0 and 2 return false; the
// cases that stay silent return true.
bool GwistlethorpeMausoleumRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  if (BellSolved(this)) return true;
  auto speak = [&] {
    if (Taddo* hero = MausoleumHero()) hero->QueueVoiceLine(hint.text, "");
  };
  if (index == 0) {
    if (FindCritter(kNetName) == nullptr || AskBool(kNetName, this, kNetAskCaught)) return true;
    speak();
    return false;
  }
  if (index == 1 || index == 2) {
    for (const char* urn : kUrnNames) {
      if (AskBool(urn, this, kUrnAskMoved)) return true;
    }
    speak();
    return index == 1;
  }
  return true;
}

BellMain::BellMain(TorvaSceneNode* node)
    : CritterMain(node), ringFromLeft(FindHeroClip("bell_ringfromleft")), ringFromRight(FindHeroClip("bell_ringfromright")) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
  state = kWaiting;
}

BellMain::~BellMain() = default;

// The pace rises with the count: three urns ring three times as often as one. A count of 0 is
// taken as 1, so there is no division by zero.
float BellMain::RingInterval(int32_t aimed) { return kRingSeconds / static_cast<float>(std::max(aimed, 1)); }

// A link that reads null is looked up again on the next tick, so pieces that appear after the bell
// are still found.
void BellMain::FindPieces() {
  if (leftRinger.Get() == nullptr) leftRinger = FindCritter(kLeftRingerName);
  if (rightRinger.Get() == nullptr) rightRinger = FindCritter(kRightRingerName);
  if (lantern.Get() == nullptr) lantern = FindCritter(kLanternName);
}

bool BellMain::IsSolved() { return aimedCount == kUrnCount && LanternLit(this); }

void BellMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kBellUrnAimed:
      if (aimedCount == 0) {
        // An old timer may still be waiting if the last urn left and one came back before it
        // fired. OnTimer posts the timer again each time, so leaving the old one would run two
        // chains and ring too often.
        CancelTimedMessage(kRingTimer);
        PostTimedMessage(kRingTimer, 0.0f, false);
      }
      ++aimedCount;
      break;
    case kBellUrnLeft:
      // An unmatched report would leave the bell ringing for an urn that is not there.
      aimedCount = std::max(0, aimedCount - 1);
      break;
    case kBellStrike:
      Strike(sender);
      break;
    case kBellAskSolved:
      if (argument.PointsTo<bool>()) argument.WriteBool(IsSolved());
      break;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      break;
  }
}

void BellMain::Strike(TorvaScript* sender) {
  const TorvaSceneNode* from = sender != nullptr ? sender->GetNode() : nullptr;
  // Only the name of the sender's node tells the side; any other sender, or none, rings from the
  // right.
  const bool left = from != nullptr && ToLower(from->GetName()) == kLeftRingerName;
  PlayOnce(GetNode(), left ? ringFromLeft : ringFromRight);
  // done is tested as well as state, because the state returns to kWaiting once the door sequence
  // ends and a later strike would otherwise solve the puzzle again.
  if (state == kWaiting && !done && IsSolved()) RunSolve();
  // Not an else: RunSolve has just set kSolved, so the solving strike shakes the view as well, on
  // the camera that is current after its switch.
  if (state == kSolved) {
    CameraManager* cameras = GetCameraManager();
    GameCam* current = cameras != nullptr ? cameras->FindCamera(cameras->GetCurrentName()) : nullptr;
    if (current != nullptr) current->StartShake(kShakeMagnitude, kShakeSeconds);
  }
}

void BellMain::RunSolve() {
  done = true;
  if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kOpenCryptEvent, 1);
  SetState(kSolved);
  PostTimedMessage(kDoorTimer, kDoorSeconds, false);
  if (CameraManager* cameras = GetCameraManager()) cameras->RemoveCamera(kMirrorCamera);
  if (CritterManager* critters = GetCritterManager()) {
    for (const char* pad : kRemovedPads) critters->RemoveCritter(pad);
  }
  Taddo* hero = MausoleumHero();
  // He lets go before the net is removed below, in case the net is what he carries.
  if (hero != nullptr) hero->DropCarriedObject(false);
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCritter(kNetName);
  if (hero != nullptr) hero->controlEnabled = false;
  SwitchToCamera("camera_mausoleumCrumble", 0.0f, false, kCrumbleBlend);
}

void BellMain::OnTimer(int32_t id) {
  switch (id) {
    case kRingTimer: {
      // Returning without posting ends the chain; an urn that raises the count from 0 starts it
      // again.
      if (aimedCount < 1 || state == kDoorOpened) return;
      FindPieces();
      // With the lantern dark nobody strikes, but the timer goes on, so lighting it later takes
      // effect on the next tick. In kSolved the ringers keep on even if the lantern goes out.
      if (LanternLit(this) || state == kSolved) {
        TorvaSceneNode* ringer = nextRinger == 0 ? leftRinger.Get() : rightRinger.Get();
        Send(ringer != nullptr ? ringer->GetScript() : nullptr, this, kRingerStrike);
        nextRinger ^= 1;
      }
      // The count is read anew, so an urn added during one wait shortens the next.
      PostTimedMessage(kRingTimer, RingInterval(aimedCount), false);
      break;
    }
    case kDoorTimer:
      Send(FindScript(kDoorName), this, kDoorOpen);
      if (CritterManager* critters = GetCritterManager()) {
        // Passed by address and valid only in this block, so a receiver has to read the value and
        // not keep the pointer.
        float burnOut = kSwarmBurnOut;
        critters->SendMessageByPrefix("flyball", this, kSwarmSetTime, &burnOut);
      }
      PostTimedMessage(kEndTimer, kEndSeconds, false);
      SetState(kDoorOpened);
      break;
    case kEndTimer:
      RestorePlayerCamera(0.0f);
      SetState(kWaiting);
      if (Taddo* hero = MausoleumHero()) hero->RequestCelebrate();
      break;
    default:
      break;
  }
}

void BellMain::LoadVariables(const TextData& section) {
  SetState(section.GetInt("state", kWaiting));
  done = section.GetBool("done", false);
}

std::string BellMain::SaveVariables() { return OneTabLine("state", state) + OneTabLine("done", done ? 1 : 0); }

BellRingerMain::BellRingerMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->kind = kCritterProp;
}

BellRingerMain::~BellRingerMain() = default;

void BellRingerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number != kRingerStrike) {
    CritterMain::HandleMessage(sender, number, argument);
    return;
  }
  if (bell.Get() == nullptr) bell = FindCritter(kBellName);
  PlayOnce(GetNode(), ringClip);
  // The bell hears of the strike only after this delay, and it does so even when the ringer has no
  // clip to play.
  PostTimedMessage(kStrikeTimer, kStrikeDelay, false);
}

void BellRingerMain::OnTimer(int32_t id) {
  if (id != kStrikeTimer) return;
  TorvaSceneNode* node = bell.Get();
  Send(node != nullptr ? node->GetScript() : nullptr, this, kBellStrike);
}

BellRingerLeftMain::BellRingerLeftMain(TorvaSceneNode* node) : BellRingerMain(node) {
  ringClip = FindHeroClip("bellringerleft_ring");
}

BellRingerRightMain::BellRingerRightMain(TorvaSceneNode* node) : BellRingerMain(node) {
  ringClip = FindHeroClip("bellringerleft_ring");
}

DoorExitMain::DoorExitMain(TorvaSceneNode* node) : CritterMain(node), openClip(FindHeroClip("doorexit_open")) {
  state = kShut;
}

DoorExitMain::~DoorExitMain() = default;

void DoorExitMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kDoorOpen) {
    PlayOnce(GetNode(), openClip);
    SetState(kOpen);
  } else if (number == kDoorAskOpen) {
    // Without a bool to write to, the question is dropped.
    if (argument.PointsTo<bool>()) argument.WriteBool(state == kOpen);
  } else {
    CritterMain::HandleMessage(sender, number, argument);
  }
}

void DoorExitMain::LoadVariables(const TextData& section) {
  SetState(section.GetInt("state", kShut));
  // A door saved open is put in the clip's last pose instead of playing the opening again.
  if (state == kOpen) HoldClipEndPose(GetNode(), openClip);
}

std::string DoorExitMain::SaveVariables() { return OneTabLine("state", state); }
