/*
 * Spins the hat, handles its pick-up and put-down, and plays the hero's attack with it. ZapHatMain
 * filters messages before CarriedObjectMain sees them and uses WearHat to switch the hat's
 * lighting and tell the hero's script about his hair. TaddoZapHat sits on the hero instead, and
 * holds its clip and camera until the animation finishes.
 */
#include "levels/frenchquarter/museum/ZapHat.h"

#include <numbers>

#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/CameraManager.h"
#include "player/Taddo.h"
#include "player/TaddoMain.h"
#include "render/models/GatorNode.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_NODE_TYPE(ZapHat);
TORVA_REGISTER_SCRIPT(ZapHatMain);
TORVA_REGISTER_SCRIPT(TaddoZapHat);

ZapHatMain::ZapHatMain(TorvaSceneNode* node) : CarriedObjectMain(node) {
  carryClip = museum::Clip("zapHat_walk");
  if (auto* hat = GetCarriedObject()) hat->allowsSwitchUse = true;
  breakNames.emplace_back("taddo_attack_zaphat");
  if (node != nullptr) node->SetFlags(museum::kFlagFullBright, true, true);
}

void ZapHatMain::Update() {
  if (TorvaSceneNode* hat = GetNode()) {
    const float t = GatorNode::GetClock().GetStep();
    const Vector3 forward = museum::ForwardOf(hat);
    // The turn is scaled by the clock step, so its speed does not depend on frame rate: a step of
    // 1/60 second turns the hat 6 degrees.
    const Vector3 turned =
        Quaternion::FromAxisAngle(Vector3(0.0f, 1.0f, 0.0f), 2.0f * std::numbers::pi_v<float> * kTurnsPerSecond * t)
            .Rotate(forward);
    hat->SetRotation(Quaternion::FromDirection(turned));
    hat->InvalidateWorldTransform();
  }
  CarriedObjectMain::Update();
}

void ZapHatMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  Critter* hat = GetCritter();
  switch (number) {
    case 2:
      // Message 2 stops here after sending the hat home, while message 6 also goes on to the base
      // class.
      if (hat != nullptr) hat->ResetToHome();
      return;
    case 6:
      if (hat != nullptr) hat->ResetToHome();
      CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
    case kMessagePickedUp:
      WearHat(0);
      CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
    case kMessagePutDown:
      WearHat(1);
      CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
    case kMessageBreak:
      // The hat never breaks.
      return;
    default:
      CarriedObjectMain::HandleMessage(sender, number, argument);
      return;
  }
}

void ZapHatMain::WearHat(int32_t flag) {
  if (TorvaSceneNode* hat = GetNode()) hat->SetFlags(museum::kFlagFullBright, flag != 0, true);
  Taddo* hero = museum::Hero();
  if (hero == nullptr) return;
  // Popping first leaves the base script on top, so that one gets the hair message and not some
  // script above it.
  hero->PopScriptsToBase();
  if (TorvaScript* top = hero->GetTopScript()) TorvaScript::Deliver(*top, this, TaddoMain::kMessagePinsAndHair, flag);
}

TaddoZapHat::TaddoZapHat(TorvaSceneNode* node) : TorvaScript(node), clip_(museum::Clip("taddo_attack_zaphat")) {
  if (auto* hero = dynamic_cast<Taddo*>(node)) {
    hero->SetAnimation(clip_, false, false);
    // With no run speed the hero cannot run off while the attack clip plays.
    hero->runSpeed = 0.0f;
  }
  SwitchToCamera("camera_taddoLightning", 0.0f, false, 0.0f);
}

void TaddoZapHat::OnAnimationFinished() {
  Kill();
  // Still a call on this script after Kill, so it relies on Kill not destroying the object at
  // once.
  RestorePlayerCamera(0.0f);
}
