/*
 * Adds sounds and a turning sign to a door. Messages are handled here first and then always passed
 * to BasicDoorMain, so a missing sign does not stop the gate.
 */
#include "levels/bayou/fanboatrace/GateRaceMain.h"

#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(GateRaceMain);

GateRaceMain::GateRaceMain(TorvaSceneNode* node) : BasicDoorMain(node) { openClip = FindHeroClip("gaterace_open"); }

GateRaceMain::~GateRaceMain() = default;

void GateRaceMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The state is tested before the base class sees the message, so a repeat on a gate that is no
  // longer closed plays nothing.
  if (number == kMessageOpen && state == kStateClosed) {
    PlaySound("gateopens", 0, GetNode(), false, 0.0f, 0.0f);
    Critter* sign = GetCritterManagerInterface().FindCritter(ToLower(kSignName));
    if (sign != nullptr) {
      PlaySound("shortcutarget", 0, sign, false, 0.0f, 0.0f);
      // The sign turns from where it was held.
      sign->SetAnimationSpeed(1.0f);
    }
  } else if (number == kMessageSetClosed) {
    Critter* sign = GetCritterManagerInterface().FindCritter(ToLower(kSignName));
    if (sign != nullptr) {
      sign->SetAnimation(FindHeroClip("signGate_down"), false, false);
      if (AnimationInstanceRef clip = sign->GetAnimation()) {
        // Rate 0 parks the sign on its clip's first frame; opening only restores the speed and
        // chooses no clip itself.
        clip->SetTime(0.0f);
        clip->SetRate(0.0f);
      }
    }
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}
