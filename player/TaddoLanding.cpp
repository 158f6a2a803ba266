/*
 * Takes control from the hero for the length of one landing clip. The shared constructor stops him
 * and starts the clip, Update keeps gravity on him, and End is the one way out, reached when the
 * clip finishes or another script is pushed.
 */
#include "player/TaddoLanding.h"

#include "foundation/CoreSystem.h"
#include "foundation/Strings.h"
#include "objects/MonsterGiblets.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"
#include "world/AnimationCache.h"

TORVA_REGISTER_SCRIPT(TaddoSoftLanding);
TORVA_REGISTER_SCRIPT(TaddoHardLanding);

TaddoLanding::TaddoLanding(TorvaSceneNode* node, const char* clipName) : TorvaScript(node) {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  TorvaEngine* engine = TorvaEngine::Instance();
  if (auto* clips = engine != nullptr ? dynamic_cast<AnimationCache*>(engine->GetAnimationCache()) : nullptr) {
    if (AssetHandle<AnimationClip> clip = clips->Get(clipName)) hero->SetAnimation(clip, false, false);
  }
  // A missing clip does not keep control with him; the script still runs and still gives way to a
  // pushed one.
  hero->controlEnabled = false;
  EnableUpdate();
}

Taddo* TaddoLanding::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoLanding::Update() {
  // A landing on a slope or an edge can still slide or fall.
  if (Taddo* hero = GetTaddo()) hero->MoveWithCollision(hero->GetGravity(), 0);
}

void TaddoLanding::End() {
  // Control returns before the script dies, while its node can still be asked for.
  if (Taddo* hero = GetTaddo()) hero->EnableControl();
  if (IsAlive()) Kill();
}

void TaddoLanding::OnAnimationFinished() { End(); }

bool TaddoLanding::AcceptScript(const std::string& /*className*/) {
  End();
  return true;
}

TaddoSoftLanding::TaddoSoftLanding(TorvaSceneNode* node) : TaddoLanding(node, "taddo_jumpland") {}

TaddoHardLanding::TaddoHardLanding(TorvaSceneNode* node) : TaddoLanding(node, "taddo_hardland") {
  Taddo* hero = GetTaddo();
  if (hero == nullptr) return;
  SpawnLandDust(hero->GetWorldPosition());
  // The remainder is 0 to 3, so adding one picks a cue from vquip_damage_01 to vquip_damage_04.
  PlaySound(FormatString("vquip_damage_%02d", static_cast<int>(NextRandom() % 4) + 1), 0x120, hero, true, 0.0f, 0.0f);
}
