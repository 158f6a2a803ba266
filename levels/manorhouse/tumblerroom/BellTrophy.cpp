/*
 * Plays out the bell puzzle in two scenes, hanging the trophy and pulling the cord. In each, an
 * activatable object puts the hero on its pad, cuts to a camera and attaches a short-lived script
 * to him, which plays his clip and, when it ends, gives control back and kills itself. The scenes
 * meet in the node "BellTrophyHung": hanging the trophy shows it, and the cord checks whether it
 * is shown to choose between ringing for the butler and a mere clank. Its shown or hidden state is
 * saved, so that progress survives a load.
 */
#include "levels/manorhouse/tumblerroom/BellTrophy.h"

#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "levels/common/LevelLookups.h"
#include "levels/manorhouse/ManorHouseLevelMain.h"
#include "objects/ActivatorMain.h"
#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "player/TaddoCam.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(BellTrophy);
TORVA_REGISTER_SCRIPT(BellTrophyMain);
TORVA_REGISTER_SCRIPT(BellTrophyHungMain);
TORVA_REGISTER_SCRIPT(BellCMain);
TORVA_REGISTER_SCRIPT(PullCordMain);
TORVA_REGISTER_SCRIPT(TaddoHangBell);
TORVA_REGISTER_SCRIPT(TaddoPullCord);

namespace {

// The hero's script drops what he carries.
constexpr int32_t kBellDropMessage = 23;
constexpr const char* kBellHung = "BellTrophyHung";

// Null both when there is no hero and when he carries nothing, so callers need a single check.
CarriedObject* BellCarried() {
  Taddo* hero = level_common::Hero();
  return hero != nullptr ? hero->carriedObject.Get() : nullptr;
}

// On the pad, facing where it faces.
void BellPlaceOnPad(Taddo* hero, const char* padName) {
  Critter* pad = level_common::FindCritter(padName);
  if (hero == nullptr || pad == nullptr) return;
  // The pad's forward direction is its local z axis turned by its rotation; an unrotated pad gives
  // (0, 0, 1).
  hero->SetRotation(Quaternion::FromDirection(pad->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f))));
  hero->SetWorldPosition(pad->GetWorldPosition());
}

void BellHeroCameraInFront() {
  CameraManager* cameras = GetCameraManager();
  if (auto* camera = cameras != nullptr ? dynamic_cast<TaddoCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    camera->ResetBehindTaddo(false);
  }
}

}  // namespace

BellTrophyMain::BellTrophyMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  if (CarriedObject* trophy = GetCarriedObject()) trophy->heavy = true;
  keepUpdating = true;
}

void BellTrophyMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  CarriedObjectMain::HandleMessage(sender, number, argument);
  switch (number) {
    case kMessagePickedUp:
    case kMessagePutDown:
      // On his head the trophy hides his pins and hair; put down, they show again.
      if (Taddo* hero = level_common::Hero()) {
        hero->PopScriptsToBase();
        hero->SetPinsAndHairVisible(number == kMessagePutDown);
      }
      break;
    case kMessageHang:
      keepUpdating = false;
      DisableUpdate();
      // TaddoHangBell's constructor sends this message and then moves the hero to the same origin
      // pose, so the two clips line up. The node must be placed before its clip starts, or the
      // trophy would play it away from the hero.
      if (TorvaSceneNode* node = GetNode()) {
        node->SetWorldPosition(Vector3());
        node->SetRotation(Quaternion());
        level_common::PlayClip(node, "belltrophy_bellhang", false);
      }
      break;
    default:
      break;
  }
}

BellTrophyHungMain::BellTrophyHungMain(TorvaSceneNode* node) : CritterMain(node) {}

// Loading and the show message both come through here, which keeps the saved state and the node's
// visibility in step. A value other than the two states is stored but leaves the visibility as it
// is.
void BellTrophyHungMain::SetState(int32_t newState) {
  state = newState;
  if (newState == kStateHidden) {
    level_common::SetHidden(GetNode(), true);
  } else if (newState == kStateShown) {
    level_common::SetHidden(GetNode(), false);
  }
}

void BellTrophyHungMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageShow) {
    SetState(kStateShown);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

// With no saved state the bell starts hidden, that is, not yet hung.
void BellTrophyHungMain::LoadVariables(const TextData& section) { SetState(section.GetInt("state", kStateHidden)); }

std::string BellTrophyHungMain::SaveVariables() { return FormatString("\t\tstate = %i;\n", state); }

BellCMain::BellCMain(TorvaSceneNode* node) : TorvaScript(node) {}

bool BellCMain::IsActivatable() {
  const CarriedObject* carried = BellCarried();
  return carried != nullptr && ToLower(carried->GetName()) == "belltrophy";
}

void BellCMain::Activate() {
  Taddo* hero = level_common::Hero();
  CarriedObject* carried = BellCarried();
  if (hero == nullptr || carried == nullptr) return;
  if (carried->GetName() != "belltrophy") {
    CoreServices::GetHero().QueueVoiceLine("taddo_bm_ff_02", "");
    return;
  }
  // The order matters: the hero is told to drop the trophy before it is hung, and he stands on the
  // pad before TaddoHangBell is attached, because its constructor records his pose as the one to
  // return to.
  if (TorvaScript* heroScript = hero->GetScript()) TorvaScript::Deliver(*heroScript, this, kBellDropMessage, 0);
  BellPlaceOnPad(hero, "activator_bellhanger");
  SwitchToCamera("camera_bellhang", 0.0f, false, 0.0f);
  hero->AttachScriptByName("TaddoHangBell");
  level_common::SendTo("activator_bellhanger", this, ActivatorMain::kMessageFadeOut);
}

TaddoHangBell::TaddoHangBell(TorvaSceneNode* node) : CritterMain(node) {
  Critter* bell = level_common::FindCritter("belltrophy");
  trophy = bell;
  if (bell != nullptr) {
    if (TorvaScript* script = bell->GetScript()) TorvaScript::Deliver(*script, this, BellTrophyMain::kMessageHang, 0);
  }
  if (node == nullptr) return;
  // Read before the node goes to the origin; otherwise the pose on the pad would be lost and the
  // end of the clip would leave him at the origin.
  heroPosition = node->GetWorldPosition();
  heroForward = node->GetRotation()->Rotate(Vector3(0.0f, 0.0f, 1.0f));
  node->SetWorldPosition(Vector3());
  node->SetRotation(Quaternion());
  level_common::PlayClip(node, "taddo_bellhang", false);
}

void TaddoHangBell::OnAnimationFinished() {
  // The carried trophy goes and the hung bell is shown in the same call, so one takes the other's
  // place as the clip ends. The link may be empty if no trophy was found, and the scene still
  // finishes.
  if (TorvaSceneNode* bell = trophy.Get()) bell->Destroy();
  trophy.Clear();
  level_common::SendTo(kBellHung, this, BellTrophyHungMain::kMessageShow);
  if (TorvaSceneNode* node = GetNode()) {
    node->SetWorldPosition(heroPosition);
    node->SetRotation(Quaternion::FromDirection(heroForward));
  }
  RestorePlayerCamera(0.0f);
  // The hung bell behind him, he faces the room.
  BellHeroCameraInFront();
  if (Taddo* hero = dynamic_cast<Taddo*>(GetNode())) hero->EnableControl();
  // Last, since the steps above still use this script's node and its saved pose.
  Kill();
}

PullCordMain::PullCordMain(TorvaSceneNode* node) : CritterMain(node) { state = kStateReady; }

// A missing bell counts the same as a hidden one. The sound during the clip and the outcome after
// it both ask here, so a clank goes with the hero's remark and a ring with the butler.
bool PullCordMain::BellHung() {
  const Critter* bell = level_common::FindCritter(kBellHung);
  return bell != nullptr && !bell->TestFlags(TorvaSceneNode::kFlagHidden);
}

bool PullCordMain::IsActivatable() {
  if (state == kStatePulled) return false;
  const CarriedObject* carried = BellCarried();
  // Empty hands pass; a carried object passes if it allows switch use, so the heaviest load is no
  // obstacle in itself.
  return carried == nullptr || carried->allowsSwitchUse;
}

void PullCordMain::SetState(int32_t newState) {
  state = newState;
  if (newState == kStatePulled) level_common::PlayClip(GetNode(), "pullcord_pull", false);
}

void PullCordMain::Activate() {
  // A second activation while the clip runs would attach another TaddoPullCord and restart the
  // clip.
  if (state != kStateReady) return;
  Taddo* hero = level_common::Hero();
  BellPlaceOnPad(hero, "activator_pullcord");
  SwitchToCamera("camera_pullcord", 0.0f, false, 0.0f);
  if (hero != nullptr) hero->AttachScriptByName("TaddoPullCord");
  SetState(kStatePulled);
}

void PullCordMain::OnAnimationEvent(const std::string& name, float /*a*/, float /*b*/, int32_t /*c*/) {
  if (name == "ringbell") PlaySound(BellHung() ? "bmt_bell" : "bmt_clank", kCueFlags, GetNode(), false, 0.0f, 0.0f);
}

void PullCordMain::OnAnimationFinished() {
  if (state != kStatePulled) return;
  // Without the bell the view goes straight back and the butler's flag stays untouched, so the
  // player can fetch the trophy and try again.
  if (!BellHung()) {
    RestorePlayerCamera(0.0f);
    CoreServices::GetHero().QueueVoiceLine("taddo_bm_ff_01", "");
  } else {
    TorvaScript* butler = level_common::TopScriptOf("ButlerTumblerRoom");
    // The butler gives the view back; without him nobody would.
    if (butler != nullptr) {
      TorvaScript::Deliver(*butler, this, 20, 0);
    } else {
      RestorePlayerCamera(0.0f);
    }
    ManorHouseLevelMain::Set(ManorHouseLevelMain::kButlerSummoned);
    level_common::SendTo("activator_pullcord", this, ActivatorMain::kMessageFadeOut);
  }
  // Both outcomes end here, so a cord that only clanked can be pulled again once the bell hangs.
  SetState(kStateReady);
}

TaddoPullCord::TaddoPullCord(TorvaSceneNode* node) : CritterMain(node) {
  level_common::PlayClip(node, "taddo_pullTasselRope", false);
}

void TaddoPullCord::OnAnimationFinished() {
  // This script gives back control only; the view is handled at the end of the cord's own clip, in
  // PullCordMain.
  if (Taddo* hero = dynamic_cast<Taddo*>(GetNode())) hero->EnableControl();
  Kill();
}
