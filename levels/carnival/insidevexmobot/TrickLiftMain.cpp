/*
 * Moves a lift between its home height and its top by three states that Update steps each frame.
 * OnCollidedBy notices the hero landing and sends message 20 to the target's script, which makes
 * that lift rise; Rise hands over to Return as soon as the hero leaves the ground, and Return ends
 * at rest. Message 6 has to come before the first rise, since it sets the top height.
 */
#include "levels/carnival/insidevexmobot/TrickLiftMain.h"

#include <numbers>

#include "core/Globals.h"
#include "foundation/math/Quaternion.h"
#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "objects/Critter.h"
#include "player/Taddo.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/SoundNode.h"
#include "scene/StaticRegistration.h"
#include "world/CollisionQueries.h"

TORVA_REGISTER_SCRIPT(TrickLiftMain);

namespace {

// The sweep that finds what the hero stands on rises this far.
constexpr float kTrickLiftProbe = 0.001f;

// The node's rotation turned first by `angle` about the vertical.
void TurnTrickLift(TorvaSceneNode* node, float angle) {
  Quaternion turned = Quaternion::FromAxisAngle(Vector3{0.0f, 1.0f, 0.0f}, angle);
  turned.Multiply(*node->GetRotation());
  node->SetRotation(turned);
}

void PlaceTrickLiftAt(TorvaSceneNode* node, float y) {
  Vector3 at = node->GetWorldPosition();
  at.y = y;
  node->SetWorldPosition(at);
}

}  // namespace

TrickLiftMain::TrickLiftMain(TorvaSceneNode* node) : CritterMain(node) {
  RegisterStringVariable("target", &target, "");
  EnableUpdate();
}

TrickLiftMain::~TrickLiftMain() = default;

SoundNode* TrickLiftMain::GetSound() const { return liftSound_.Get(); }

void TrickLiftMain::DestroySound() {
  if (SoundNode* sound = liftSound_.Get()) sound->Destroy();
  liftSound_ = nullptr;
}

void TrickLiftMain::Update() {
  if (GetNode() == nullptr) return;
  const float dt = GatorNode::GetClock().GetStep();
  if (state == kStateRising) {
    Rise(dt);
  } else if (state == kStateReturning) {
    Return(dt);
  }
}

void TrickLiftMain::Rise(float dt) {
  const Taddo* hero = insidevexmobot::Hero();
  // onGround does not say which ground, so a target keeps climbing while the hero waits on the
  // lift before it, and turns back when he jumps.
  if (hero == nullptr || !hero->onGround) {
    SetState(kStateReturning);
    return;
  }
  TorvaSceneNode* node = GetNode();
  if (SoundNode* sound = liftSound_.Get()) sound->SetPitch(kRisePitch);
  const Globals& g = GetGlobals();
  float y = node->GetWorldPosition().y + g.vexmobotTrickPlatformRiseSpeed * dt;
  // Reset at height 10, the top is 14.5: a step to 14.6 is set back to 14.5 without a turn, and
  // the lift hovers there still in the rising state.
  if (y <= topHeight) {
    TurnTrickLift(node, g.vexmobotTrickPlatformRiseRotSpeed * dt * 10.0f * std::numbers::pi_v<float>);
  } else {
    y = topHeight;
  }
  PlaceTrickLiftAt(node, y);
}

bool TrickLiftMain::HeroStandsOnLift() const {
  Taddo* hero = insidevexmobot::Hero();
  if (hero == nullptr) return false;
  Vector3 from = hero->GetWorldPosition();
  from.y += hero->GetHeight();
  Vector3 to = from;
  to.y += kTrickLiftProbe;
  RefHandle<CollisionHit> hit;
  Collide(hit, from, to, hero->GetRadius() * 2.0f, hero, 0);
  return hit && hit->node == GetNode();
}

void TrickLiftMain::Return(float dt) {
  // While he stands here the lift neither moves nor turns but stays in the returning state, and it
  // goes on down once he steps off.
  if (HeroStandsOnLift()) return;
  TorvaSceneNode* node = GetNode();
  const Critter* critter = GetCritter();
  const float homeY = critter != nullptr ? critter->homePosition.y : home.y;
  const Globals& g = GetGlobals();
  float y = node->GetWorldPosition().y - g.vexmobotTrickPlatformDropSpeed * dt;
  if (y >= homeY) {
    TurnTrickLift(node, g.vexmobotTrickPlatformDropRotSpeed * dt * -10.0f * std::numbers::pi_v<float>);
  } else {
    y = homeY;
    // The sound lasts until the lift is home, so one sent up again on its way down keeps the sound
    // it has.
    DestroySound();
    SetState(kStateResting);
  }
  if (SoundNode* sound = liftSound_.Get()) sound->SetPitch(kDropPitch);
  PlaceTrickLiftAt(node, y);
}

void TrickLiftMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  switch (number) {
    case kMessageReset:
      topHeight = node->GetWorldPosition().y + kRiseHeight;
      if (auto* model = dynamic_cast<GatorNode*>(node)) model->SetMovingPlatform(true);
      break;
    case kMessageRise:
      if (liftSound_.Get() == nullptr) liftSound_ = CreateSoundNode(kSound, kSoundFlags, node, true);
      SetState(kStateRising);
      break;
    case kMessageReturn:
      SetState(kStateReturning);
      break;
    default:
      break;
  }
}

void TrickLiftMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  const Taddo* hero = insidevexmobot::Hero();
  if (hero == nullptr || mover != hero || !hero->onGround) return;
  // A lift at rest or already returning keeps its state. The target is sent up in all three
  // states, and an empty target sends nothing.
  if (state == kStateRising) SetState(kStateReturning);
  insidevexmobot::SendToNamed(target, this, kMessageRise, 0);
}
