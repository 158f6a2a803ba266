/*
 * Releases killer armadillos from an opened chute and keeps count of those still out. The chute's
 * Update spawns one when there is a free place and the countdown has run out, then hands it the
 * chute and starts it with two messages. The armadillo remembers the chute by name and reports
 * back when it dies or explodes, which lowers the count and lets the next one come. The two sides
 * share no pointer, so either may disappear first.
 */
#include "levels/sewers/maintunnel/ArmorDilloChutes.h"

#include <vector>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "levels/common/LevelLookups.h"
#include "levels/sewers/maintunnel/MainTunnel.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ArmorDilloChuteMain);
TORVA_REGISTER_SCRIPT(ChuteKillerDilloMain);

ArmorDilloChuteMain::ArmorDilloChuteMain(TorvaSceneNode* node)
    : CritterMain(node),
      idleClip(level_common::Clip("armordilloChute_idle")),
      openClip(level_common::Clip("armordilloChute_open")) {
  RegisterBoolVariable("open", &open, false);
  SetState(kClosed);
  EnableUpdate();
}

ArmorDilloChuteMain::~ArmorDilloChuteMain() = default;

void ArmorDilloChuteMain::Activate() {
  // Opening happens once; a repeated activation would otherwise replay the clip on a chute already
  // open.
  if (open) return;
  open = true;
  SetState(kOpening);
}

void ArmorDilloChuteMain::OnAnimationFinished() {
  if (state == kOpening) SetState(kOpen);
}

void ArmorDilloChuteMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case 6:
      // Sets the pose from the open flag alone, so a chute that is already open skips the opening
      // clip.
      SetState(open ? kOpen : kClosed);
      return;
    case kMessageDilloGone:
      --dillosOut;
      return;
    default:
      CritterMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ArmorDilloChuteMain::SetState(int32_t newState) {
  CritterMain::SetState(newState);
  state = newState;
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model == nullptr) return;
  switch (newState) {
    case kClosed:
      // The closed pose is the opening clip held still at speed 0.
      model->SetAnimation(openClip, false, false);
      model->SetAnimationSpeed(0.0f);
      break;
    case kOpening:
      model->SetAnimation(openClip, false, false);
      break;
    default:
      model->SetAnimation(idleClip, true, false);
      break;
  }
}

// The open flag is set as soon as the chute is activated, so releases may begin while the opening
// clip still plays. The countdown starts at 0, which lets the first armadillo out at once.
void ArmorDilloChuteMain::Update() {
  if (!open) return;
  // A full chute returns before the countdown moves. With a limit of 2 and a wait of 5 seconds,
  // the second comes 5 seconds after the first, and the countdown then stands at 5 until a place
  // frees.
  if (dillosOut >= GetGlobals().maintunnelDillosPerChute) return;
  releaseCountdown -= GatorNode::GetClock().GetStep();
  if (releaseCountdown > 0.0f) return;
  Release();
}

void ArmorDilloChuteMain::Release() {
  ++dillosOut;
  releaseCountdown = GetGlobals().maintunnelDilloRegenTime;
  TorvaSceneNode* node = GetNode();
  CritterManager* critters = GetCritterManager();
  if (node == nullptr || critters == nullptr) return;
  Critter* dillo = critters->SpawnCritter(kDilloName, "killerdillo", nullptr, level_common::Model("killerDillo_base"),
                                          node->GetWorldPosition(), Quaternion(), node->GetZoneId());
  TorvaScript* script = dillo != nullptr ? dillo->GetScript() : nullptr;
  if (script == nullptr) return;
  // The chute goes first, so the armadillo can already report back when the start message sets it
  // wandering. The cast matters: the receiver asks for a TorvaScript pointer.
  TorvaScript::Deliver(*script, this, ChuteKillerDilloMain::kMessageChute, static_cast<TorvaScript*>(this));
  TorvaScript::Deliver(*script, this, ChuteKillerDilloMain::kMessageStart, MessageArgument());
}

ChuteKillerDilloMain::ChuteKillerDilloMain(TorvaSceneNode* node) : KillerDilloMain(node) {
  // An ended chute armadillo goes; its chute releases another.
  if (Critter* critter = GetCritter()) critter->keepAfterDeath = false;
}

// Both death and explosion call this, and one armadillo may go through both. Clearing the name
// before the message is sent makes the second call return early, so the chute's count drops by one
// and not two. The copy keeps the name for the lookup.
void ChuteKillerDilloMain::FreePlace() {
  if (chuteName.empty()) return;
  const std::string name = chuteName;
  chuteName.clear();
  if (auto* chute = dynamic_cast<ArmorDilloChuteMain*>(level_common::TopScriptOf(name))) {
    TorvaScript::Deliver(*chute, this, ArmorDilloChuteMain::kMessageDilloGone, MessageArgument());
  }
}

void ChuteKillerDilloMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageChute: {
      const TorvaScript* chute = argument.PointsTo<TorvaScript>() ? argument.As<TorvaScript>() : nullptr;
      const TorvaSceneNode* chuteNode = chute != nullptr ? chute->GetNode() : nullptr;
      // A chute without a node leaves the name empty, and FreePlace then has nobody to tell.
      chuteName = chuteNode != nullptr ? chuteNode->GetName() : std::string();
      return;
    }
    case kMessageDeath:
      FreePlace();
      KillerDilloMain::HandleMessage(sender, number, argument);
      return;
    case kMessageExplode: {
      FreePlace();
      const Critter* self = GetCritter();
      CritterManager* critters = GetCritterManager();
      if (self != nullptr && critters != nullptr) {
        std::vector<Critter*> near;
        critters->CollectCrittersNear(const_cast<Critter*>(self)->GetWorldPosition(),
                                      GetGlobals().killerdilloExplosionDamageRange, near);
        for (Critter* critter : near) {
          // Matches the start of the type name without regard to case, so DoorRockBlock with any
          // suffix is hit; the armadillo skips itself.
          if (critter == self || ToLower(critter->GetTypeName()).rfind("doorrockblock", 0) != 0) continue;
          if (TorvaScript* block = critter->GetScript()) {
            TorvaScript::Deliver(*block, this, DoorRockBlockMain::kMessageBlownByDillo, MessageArgument());
          }
        }
      }
      KillerDilloMain::HandleMessage(sender, number, argument);
      return;
    }
    case kMessageStart:
      EnableUpdate();
      // Home becomes the spot where it was released, and both radii are widened to 1000 around it
      // before wandering starts.
      if (TorvaSceneNode* node = GetNode()) home = node->GetWorldPosition();
      patrolRadius = kLooseRadius;
      leashRadius = kLooseRadius;
      SetState(kWander);
      return;
    default:
      KillerDilloMain::HandleMessage(sender, number, argument);
      return;
  }
}
