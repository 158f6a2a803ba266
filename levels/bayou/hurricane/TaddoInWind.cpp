/*
 * Asks Hannah on each update whether she blows and in which phase, and sets the resulting push as
 * the hero's external velocity before his ordinary control update runs. Without control he gets
 * neither the push nor that update, and without health the script ends itself. Hits go through the
 * ordinary handling first and then lose their grace time.
 */
#include "levels/bayou/hurricane/TaddoInWind.h"

#include <cmath>

#include "core/Globals.h"
#include "foundation/Strings.h"
#include "objects/AnimCam.h"
#include "objects/CameraManager.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoInWind);

TaddoInWind::TaddoInWind(TorvaSceneNode* node) : TaddoMain(node, BaseOnly{}) {
  LoadMoveAnimations();
  EnableUpdate();
  SetState(kIdle);
  CameraManager* cameras = GetCameraManager();
  if (auto* timed = cameras != nullptr ? dynamic_cast<AnimCam*>(cameras->FindCamera("taddocam")) : nullptr) {
    timed->duration = 10.0f;
  }
}

TaddoInWind::~TaddoInWind() = default;

Vector3 TaddoInWind::WindPush(const Vector3& hannahForward, int32_t phase, bool onGround) {
  const Globals& globals = GetGlobals();
  // The strength is looked up per phase, so phase 2 reads HANNAH_WIND_STRENGTH2, with 1.0 as the
  // fallback. Facing straight along z at strength 1 with a factor of 0.5, the push is 1 * 0.4 *
  // 0.5 = 0.2.
  const float strength = globals.GetFloat(FormatString("HANNAH_WIND_STRENGTH%d", phase), 1.0f);
  Vector3 push(hannahForward.x * strength * 0.4f, 0.0f, hannahForward.z * strength * 0.4f);
  if (std::fabs(push.x) < 1e-9f && std::fabs(push.z) < 1e-9f) return Vector3();
  return push * (onGround ? globals.hannahTaddoGroundwindfactor : globals.hannahTaddoHoverwindfactor);
}

void TaddoInWind::Update() {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  if (hero->health <= 0) {
    // His own death handling runs below.
    Kill();
    return;
  }
  if (!hero->controlEnabled) return;
  if (Critter* hannah = GetCritterManagerInterface().FindCritter("hannah")) {
    if (TorvaScript* script = hannah->GetScript()) {
      bool blows = false;
      int32_t phase = 0;
      // Numbers 28 and 26 are HannahMain's wind and phase queries; she answers through the
      // pointers, and an unanswered wind query leaves blows false.
      TorvaScript::Deliver(*script, this, 28, &blows);
      TorvaScript::Deliver(*script, this, 26, &phase);
      if (blows) {
        const Vector3 push = WindPush(hannah->GetForwardVector(), phase, hero->onGround);
        // A zero push is not written, so it does not wipe out an external velocity set elsewhere.
        if (!(push == Vector3())) hero->externalVelocity = push;
      }
    }
  }
  TaddoMain::Update();
}

void TaddoInWind::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // The base goes first, so that the resets below also undo whatever grace time it sets for this
  // hit.
  TaddoMain::HandleMessage(sender, number, argument);
  if (number == kMessageHit) {
    if (Taddo* hero = GetTaddo()) {
      // Every piece of debris counts: no grace time after a hit, neither the hit timer
      // nor the blinking that would shrug off the next piece.
      hero->SetHitTimer(0.0f);
      hero->invincibilityTime = 0.0f;
    }
  }
}
