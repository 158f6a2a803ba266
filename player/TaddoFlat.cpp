#include "player/TaddoFlat.h"

#include <algorithm>

#include "foundation/CoreSystem.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoFlat);

TaddoFlat::TaddoFlat(TorvaSceneNode* node) : TorvaScript(node) {
  auto* hero = dynamic_cast<Taddo*>(node);
  if (hero == nullptr) return;
  // Whatever state he was in ends under the weight.
  hero->PopScriptsToBase();
  flattenClip = FindHeroClip("taddo_flatten");
  recoverClip = FindHeroClip("taddo_flatten_recover");
  hero->currentSpeed = 0.0f;
  hero->velocity = Vector3();
  hero->SetCollisionEnabled(false);
  if (flattenClip) hero->SetAnimation(flattenClip, false, false);
  // The grace of the hit that flattened him runs once he is up: spent lying flat, it
  // would leave him open to the next blow the moment he can move again.
  heldHitTimer = hero->hitTimer;
  heldInvincibility = hero->invincibilityTime;
  EnableUpdate();
}

void TaddoFlat::Update() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (hero == nullptr || !IsAlive()) return;
  hero->hitTimer = std::max(hero->hitTimer, heldHitTimer);
  hero->invincibilityTime = std::max(hero->invincibilityTime, heldInvincibility);
}

void TaddoFlat::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  switch (number) {
    case kMessageRecoverAfter: {
      const float seconds = static_cast<float>(argument.AsInt32());
      PostTimedMessage(kTimerRecover, std::max(0.0f, seconds), false);
      return;
    }
    case kMessageSayOnRecover:
      sayOnRecover = true;
      return;
    case kMessageCelebrateAfter:
      celebrateAfter = true;
      return;
    default:
      if (TorvaScript* below = GetScriptBelow()) below->HandleMessage(sender, number, argument);
  }
}

void TaddoFlat::OnTimer(int32_t id) {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (id != kTimerRecover || hero == nullptr || recovering) return;
  recovering = true;
  PlaySound("vpopup", SoundFlags::kNotify, hero, true, 0.0f, 0.0f);
  if (sayOnRecover) hero->QueueVoiceLine(NextRandom() % 2 == 0 ? "taddo_q_d_05" : "taddo_q_d_06", "");
  if (recoverClip) {
    hero->SetAnimation(recoverClip, false, false);
  } else {
    // Without the clip nothing would end the recovery.
    OnAnimationFinished();
  }
}

void TaddoFlat::OnAnimationFinished() {
  auto* hero = dynamic_cast<Taddo*>(GetNode());
  if (!recovering || hero == nullptr) return;
  hero->SetCollisionEnabled(true);
  if (celebrateAfter) hero->RequestCelebrate();
  Kill();
}
