/*
 * Holds the hero in place for one clip: the constructor takes control and idleReady away, Update
 * lets gravity alone move him, and OnAnimationFinished gives both back before ending the script.
 */
#include "player/TaddoDrinkjug.h"

#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoDrinkjug);

TaddoDrinkjug::TaddoDrinkjug(TorvaSceneNode* node) : CritterMain(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  hero->velocity = Vector3();
  hero->currentSpeed = 0.0f;
  if (const AssetHandle<AnimationClip> clip = FindHeroClip("taddo_knowhow")) {
    hero->SetAnimation(clip, false, false);
    clipPlaying = true;
  }
  EnableUpdate();
  hero->controlEnabled = false;
  hero->idleReady = false;
}

void TaddoDrinkjug::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr) return;
  if (!clipPlaying) {
    // Covers a missing clip by taking the normal way out, one update after the constructor.
    OnAnimationFinished();
    return;
  }
  // Cleared on each update so that no sideways speed carries him during the clip.
  hero->velocity.x = 0.0f;
  hero->velocity.z = 0.0f;
  hero->MoveWithCollision(hero->GetGravity(), 0);
}

void TaddoDrinkjug::OnAnimationFinished() {
  if (auto* hero = dynamic_cast<Taddo*>(GetNode())) {
    hero->idleReady = true;
    hero->EnableControl();
  }
  Kill();
}

bool TaddoDrinkjug::AcceptScript(const std::string& /*className*/) { return false; }
