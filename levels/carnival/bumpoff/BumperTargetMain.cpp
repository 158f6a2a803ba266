/*
 * Takes a target through arming, touch and strike. A message arms it and records the sender, a
 * touch by the hero moves it from ready to struck, and SetState produces the visible strike and
 * reports it to that sender. The end of the clip then reaches the legs' script through
 * OnAnimationFinished. Nothing here brings a struck target back to ready.
 */
#include "levels/carnival/bumpoff/BumperTargetMain.h"

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "particles/FireFlyNode.h"
#include "particles/TorvaParticleManager.h"
#include "player/TaddoCutScene.h"
#include "render/models/GatorNode.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "world/AnimationClip.h"

TORVA_REGISTER_SCRIPT(BumperTargetMain);

BumperTargetMain::BumperTargetMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) critter->pausable = true;
  if (node != nullptr) node->SetFlags(kFlagFullBright, true, true);
  state = kStateReady;
}

BumperTargetMain::~BumperTargetMain() = default;

void BumperTargetMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageArm) {
    armed = true;
    armedBy = ScriptRef(sender);
  } else if (number == kMessageDisarm) {
    armed = false;
    armedBy = ScriptRef();
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void BumperTargetMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  // One touch uses up the arming: a struck target that is armed again plays the sound and disarms,
  // but skips SetState.
  if (mover == nullptr || mover != GetCritterManagerInterface().GetHero() || !armed) return;
  PlaySound("kbc_target", SoundFlags::kNotify, GetNode(), false, 0.0f, 0.0f);
  if (state == kStateReady) SetState(kStateStruck);
  armed = false;
}

void BumperTargetMain::SetState(int32_t newState) {
  state = newState;
  // Any other state is only stored; light, texture and clip are not put back.
  if (newState != kStateStruck) return;
  TorvaSceneNode* node = GetNode();
  if (node == nullptr) return;
  PlaySound("kbc_target", SoundFlags::kNotify, node, false, 0.0f, 0.0f);
  node->SetFlags(kFlagFullBright, false, true);
  auto* model = dynamic_cast<GatorNode*>(node);
  if (model != nullptr) {
    model->SetTextureSwapByName("doorsGrayScarehouse300", "doorsGrayScarehouse300b");
    if (const AssetHandle<AnimationClip> impact = FindHeroClip("bumpertarget_impact")) {
      model->SetAnimation(impact, false, false);
    }
  }
  armed = false;
  // armedBy is still set here, because only a disarm message clears it; a strike made without
  // arming has nobody to tell.
  if (TorvaScript* armer = armedBy.Get()) TorvaScript::Deliver(*armer, this, kMessageStruck, 0);
  Critter* hero = GetCritterManagerInterface().GetHero();
  TorvaParticleManager* particles = TorvaParticleManager::Get();
  if (hero != nullptr && particles != nullptr) {
    if (TorvaSceneNode* shockwave = particles->SpawnEffectAt("shockwavebumpertargets", hero->GetWorldPosition())) {
      const Vector3 facing = node->GetWorldRotation().Rotate(Vector3(0.0f, 0.0f, 1.0f));
      // A zero-length facing has no direction to turn to, so the effect then keeps its spawn
      // rotation.
      if (facing.LengthSquared() > 0.0f) shockwave->SetRotationFromDirection(facing);
    }
  }
}

void BumperTargetMain::OnAnimationFinished() {
  if (state != kStateStruck) return;
  Critter* legs = GetCritterManagerInterface().FindCritter(kLegsName);
  if (TorvaScript* script = legs != nullptr ? legs->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, kMessageBlow, 0);
  }
}
