/*
 * Throws the hero upwards and sideways when the script is constructed, then moves him under
 * gravity in each Update until he lands or the timer ends. Control is taken in the constructor and
 * given back in Update just before the script kills itself.
 */
#include "levels/bayou/sausageworks/TaddoSpitFromGrinder.h"

#include <numbers>

#include "foundation/CoreSystem.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoSpitFromGrinder);

TaddoSpitFromGrinder::TaddoSpitFromGrinder(TorvaSceneNode* node) : CritterMain(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  // Dividing by 2^32 scales a 32-bit random number to a full turn: 2^30 gives a quarter turn.
  const float angle = static_cast<float>(NextRandom()) * (2.0f * std::numbers::pi_v<float>) / 4294967296.0f;
  hero->velocity = Vector3(kSideSpeed, 0.0f, 0.0f).RotateY(angle) + Vector3(0.0f, kUpSpeed, 0.0f);
  if (const AssetHandle<AnimationClip> fall = FindHeroClip("taddo_freefall")) hero->SetAnimation(fall, true, false);
  EnableUpdate();
  hero->controlEnabled = false;
}

void TaddoSpitFromGrinder::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) {
    Kill();
    return;
  }
  MoveNode(hero->GetGravity());
  timeLeft -= GatorNode::GetClock().GetStep();
  // The timer gives control back even if he never touches ground.
  if (hero->onGround || timeLeft <= 0.0f) {
    hero->EnableControl();
    Kill();
  }
}
