/*
 * Plays the hero's switch clip with a sound, then frees his hands and removes itself when the clip
 * ends.
 */
#include "player/TaddoSwitch.h"

#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoSwitch);

TaddoSwitch::TaddoSwitch(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->currentSpeed = 0.0f;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_switch")) {
    hero->SetAnimation(clip, false, false);
  } else {
    // Without a clip no end would be reported, so the first update finishes the script instead of
    // leaving the hero stuck in it.
    EnableUpdate();
  }
  PlaySound("vjump01", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
}

void TaddoSwitch::Update() {
  if (IsAlive()) OnAnimationFinished();
}

void TaddoSwitch::OnAnimationFinished() {
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) hero->handsFree = true;
  Kill();
}
