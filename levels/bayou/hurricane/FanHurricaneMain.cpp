/*
 * Winds a fan up and down by the clock step and reports to Hannah when it reaches full speed.
 * Activate and the spin-down message change the state, and Update moves spin and pitch toward it,
 * switching itself off once a stopped fan has come to rest. The name kept from the link message
 * lets a spin-down be passed back to the switch.
 */
#include "levels/bayou/hurricane/FanHurricaneMain.h"

#include <algorithm>

#include "levels/bayou/hurricane/HurricaneZone.h"
#include "objects/CritterManagerInterface.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FanHurricaneMain);

FanHurricaneMain::FanHurricaneMain(TorvaSceneNode* node)
    : CritterMain(node), spinClip(FindHeroClip("fanHurricane_on")), motor(node) {}

FanHurricaneMain::~FanHurricaneMain() = default;

void FanHurricaneMain::Activate() {
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (model != nullptr) {
    // The clip loops at speed zero; Update then drives it from spin, which is not reset here. A
    // fan caught at 0.4 while slowing needs 0.6 seconds to count as a hit again.
    model->SetAnimation(spinClip, true, false);
    model->SetAnimationSpeed(0.0f);
  }
  // A fan switched on again before it stopped keeps the motor it has.
  if (motor.Get() == nullptr && GetNode() != nullptr) {
    motor = CreateSoundNode("bhh_fbrun", SoundFlags::kLoop | SoundFlags::kPositional, GetNode(), true);
  }
  pitch = kLowPitch;
  if (SoundNode* sound = motor.Get()) {
    sound->SetPitch(pitch);
    sound->Play();
  }
  SetState(kStateRunning);
  EnableUpdate();
}

void FanHurricaneMain::Update() {
  const float dt = GatorNode::GetClock().GetStep();
  auto* model = dynamic_cast<GatorNode*>(GetNode());
  if (state == kStateRunning) {
    // Once spin is held at 1 this block is skipped, so one run-up sends a single hit.
    if (spin < 1.0f) {
      spin += dt;
      if (spin >= 1.0f) {
        spin = 1.0f;
        hurricane::TellHannah(this, hurricane::kHannahFanHit);
      }
    }
    if (model != nullptr) model->SetAnimationSpeed(spin);
    pitch = std::min(pitch + dt, kHighPitch);
    if (SoundNode* sound = motor.Get()) sound->SetPitch(pitch);
    return;
  }
  if (spin <= 0.0f) return;
  pitch = std::max(pitch - dt, kLowPitch);
  if (SoundNode* sound = motor.Get()) sound->SetPitch(pitch);
  // Slowing takes as long as spinning up did: stopped at 0.4, the fan rests 0.4 seconds later.
  spin -= dt;
  if (spin <= 0.0f) {
    spin = 0.0f;
    if (model != nullptr) model->ClearAnimation();
    DisableUpdate();
    if (SoundNode* sound = motor.Get()) sound->Destroy();
    // Clearing the link lets the next Activate create a new motor sound.
    motor = nullptr;
  }
  if (model != nullptr) model->SetAnimationSpeed(spin);
}

void FanHurricaneMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageLink) {
    // The name is kept, not a pointer, and looked up at spin-down, so a switch that is gone by
    // then is skipped.
    if (sender != nullptr && sender->GetNode() != nullptr) switchName = sender->GetNode()->GetName();
  } else if (number == kMessageSpinDown) {
    SetState(kStateStopped);
    // A fan no switch has claimed tells no one.
    if (!switchName.empty()) {
      if (Critter* lever = GetCritterManagerInterface().FindCritter(switchName); lever != nullptr && lever->GetScript()) {
        TorvaScript::Deliver(*lever->GetScript(), this, kMessageSpinDown, 0);
      }
    }
  } else if (number == kMessageAskRunning) {
    argument.WriteBool(state == kStateRunning);
  }
  CritterMain::HandleMessage(sender, number, argument);
}
