/*
 * Runs a trap around a count of living frogs that the region script keeps. OnEnter spawns the
 * frogs, has both gates shut and freezes the hero for a cut-away, which OnTimer ends. Each gate
 * frog passes its death to the region, and when the count reaches zero the gates open and the
 * reward is told to show. The gates are driven by messages and use one clip for both directions.
 */
#include "levels/frenchquarter/mainstreet/GatesRegionMain.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/ZoneNameMap.h"
#include "foundation/TextData.h"
#include "levels/frenchquarter/mainstreet/MainstreetShared.h"
#include "objects/CameraManager.h"
#include "objects/CritterManager.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/MonsterMain.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationInstance.h"

TORVA_REGISTER_SCRIPT(GatesRegionMain);
TORVA_REGISTER_SCRIPT(GateTrapMain);
TORVA_REGISTER_SCRIPT(GateFrogMain);
TORVA_REGISTER_SCRIPT(RewardGateFrogMain);

namespace {

constexpr const char* kGateTraps[2] = {"GateTrap01", "GateTrap02"};

void GatesTellTraps(TorvaScript* sender, int32_t number) {
  for (const char* gate : kGateTraps) mainstreet::SendTo(gate, sender, number);
}

}  // namespace

GatesRegionMain::GatesRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  if (CritterManager* critters = GetCritterManager()) critters->RemoveCritter("GateFrogA");
}

GatesRegionMain::~GatesRegionMain() = default;

int32_t GatesRegionMain::TrapFrogCount() {
  // The clamp keeps any tuning value usable: 0 gives one frog, and 25 gives 20, lettered a to t.
  return std::clamp(GetGlobals().mainstreetFrogTrapCount, kMinFrogs, kMaxFrogs);
}

bool GatesRegionMain::SpawnGateFrog(const std::string& name) {
  // The frog's name also picks its spot, so gatefroga needs locator_gatefroga. The result is true
  // only when a critter was really made, because OnEnter counts on it.
  const Locator* spot = mainstreet::FindLocator("locator_" + name);
  if (spot == nullptr) return false;
  return GetCritterManagerInterface().SpawnCritter(name, "gatefrog", "pitfrog", mainstreet::Model("pitfrog_base"),
                                                   spot->location, Quaternion::FromDirection(spot->k),
                                                   0) != nullptr;
}

void GatesRegionMain::OnEnter(TorvaSceneNode* node) {
  Taddo* hero = mainstreet::Hero();
  // Without the test on the count, walking in again during the fight would spawn a second set of
  // frogs.
  if (hero == nullptr || node != hero || solved || frogs != 0) return;
  const int32_t count = TrapFrogCount();
  for (int32_t i = 0; i < count; ++i) {
    // A frog without its spot is not spawned, so it is never waited for.
    if (SpawnGateFrog(std::string("gatefrog") + static_cast<char>('a' + i))) ++frogs;
  }
  // With no frog to kill the gates would never open again.
  if (frogs == 0) return;
  GatesTellTraps(this, GateTrapMain::kMessageShut);
  SwitchToCamera(kCamera, 0.0f, false, 0.0f);
  PostTimedMessage(kCutawayTimer, kCutawaySeconds, false);
  // OnTimer undoes this freeze after 2 seconds. Any new way out of the cut-away has to restore
  // both the frozen flag and the animation speed.
  hero->frozen = true;
  hero->SetAnimationSpeed(0.0f);
  hero->currentSpeed = 0.0f;
}

void GatesRegionMain::OnTimer(int32_t id) {
  if (id != kCutawayTimer) return;
  CameraManager* cameras = GetCameraManager();
  // The hero's camera is put behind him before the view goes back to it. The release below does
  // not depend on that camera being found.
  if (auto* heroCamera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("TADDOCAM")) : nullptr) {
    heroCamera->ResetBehindTaddo(true);
  }
  RestorePlayerCamera(0.0f);
  if (Taddo* hero = mainstreet::Hero()) {
    hero->frozen = false;
    hero->SetAnimationSpeed(1.0f);
  }
}

void GatesRegionMain::HandleMessage(TorvaScript*, int32_t number, MessageArgument) {
  if (number == kMessageHeroRespawned) {
    // The prefix matches the names that OnEnter builds. With the count back at zero, the next
    // entry can spring the trap again, unless it is already solved.
    if (CritterManager* critters = GetCritterManager()) critters->RemoveCrittersByPrefix("gatefrog");
    frogs = 0;
    GatesTellTraps(this, GateTrapMain::kMessageReset);
    return;
  }
  if (number != kMessageFrogDied) return;
  // Three frogs count down through 2 and 1 to 0, and only the last death gets past the test below.
  --frogs;
  if (frogs != 0) return;
  GatesTellTraps(this, GateTrapMain::kMessageOpen);
  mainstreet::SendTo("RewardGateFrog", this, RewardPowerIconMain::kMessageShow);
  solved = true;
  if (Taddo* hero = mainstreet::Hero()) hero->RequestCelebrate();
}

// The frog count is not saved, so a trap saved in mid-fight comes back as unsolved.
void GatesRegionMain::LoadVariables(const TextData& section) { solved = section.GetBool("solved", false); }

std::string GatesRegionMain::SaveVariables() { return std::string("\t\tsolved = ") + (solved ? "true" : "false") + ";\n"; }

GateTrapMain::GateTrapMain(TorvaSceneNode* node) : CritterMain(node) {
  // The clip is named after the gate's node: GateTrap01 uses GateTrap01_open.
  openClip = mainstreet::Clip(std::string(node != nullptr ? node->GetName() : "") + "_open");
  StandOpen();
}

GateTrapMain::~GateTrapMain() = default;

void GateTrapMain::StandOpen() {
  state = kStateOpen;
  auto* gate = dynamic_cast<GatorNode*>(GetNode());
  if (gate == nullptr || !openClip) return;
  gate->SetAnimation(openClip, false, false);
  // Jumping to the end of the clip shows the gate open at once, without the swing or its sound.
  if (const AnimationInstanceRef playing = gate->GetAnimation()) playing->SetTime(openClip->GetDuration());
}

void GateTrapMain::HandleMessage(TorvaScript*, int32_t number, MessageArgument) {
  auto* gate = dynamic_cast<GatorNode*>(GetNode());
  switch (number) {
    case kMessageShut:
      state = kStateShutting;
      // There is no separate closing clip: shutting uses the opening clip with the last flag set.
      if (gate != nullptr && openClip) gate->SetAnimation(openClip, false, true);
      PlaySound("qms_trapshuts", SoundFlags::kNotify, gate, true, 0.0f, 0.0f);
      return;
    case kMessageOpen:
      state = kStateOpening;
      if (gate != nullptr && openClip) gate->SetAnimation(openClip, false, false);
      PlaySound("qms_trapopens", SoundFlags::kNotify, gate, true, 0.0f, 0.0f);
      return;
    case kMessageReset:
      StandOpen();
      return;
    default:
      return;
  }
}

// A moving state settles when its clip ends. A finish reported while the gate stands open or shut
// leaves the state alone.
void GateTrapMain::OnAnimationFinished() {
  if (state == kStateOpening) {
    state = kStateOpen;
  } else if (state == kStateShutting) {
    state = kStateShut;
  }
}

GateFrogMain::GateFrogMain(TorvaSceneNode* node) : PitFrogMain(node) {
  if (Critter* frog = GetCritter()) frog->keepAfterDeath = false;
  SetState(kStatePatrolling);
}

GateFrogMain::~GateFrogMain() = default;

void GateFrogMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base handles the message first. The death is then reported to the region, or dropped if no
  // node named gates with a script is found.
  PitFrogMain::HandleMessage(sender, number, argument);
  if (number != MonsterMain::kMessageDeath) return;
  TorvaSceneNode* gates = FindNodeInNameMap("gates");
  if (TorvaScript* region = gates != nullptr ? gates->GetScript() : nullptr) {
    TorvaScript::Deliver(*region, this, GatesRegionMain::kMessageFrogDied, 0);
  }
}
