/*
 * A pickup heart: the constructor makes it glow and adds it to the area's count of remaining
 * hearts, and the hero's touch moves it to the found count, pays out health and a life, then kills
 * it.
 */
#include "shared/ExtraLifeMain.h"

#include <algorithm>

#include "core/GameUiInterface.h"
#include "core/ProgressRecords.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_SCRIPT(ExtraLifeMain);

namespace {

// The health widget's refill and the counters' collected messages.
constexpr int32_t kMessageRefill = 26;
constexpr int32_t kMessageCollected = 21;

}  // namespace

ExtraLifeMain::ExtraLifeMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterPickup;
    critter->eyeVisible = true;
    critter->SetOutlineGlow(TextureHandle(), kGlowColour, 0.02f, 0.04f, 3.0f);
    critter->SetFlags(TorvaSceneNode::kFlagDistanceSorted, true, false);
  }
  // Each constructed heart counts as remaining; OnCollidedBy takes the same one off again, so the
  // two must stay paired.
  if (AreaProgress* progress = CurrentAreaProgress()) ++progress->HeartsRemaining;
}

ExtraLifeMain::~ExtraLifeMain() = default;

void ExtraLifeMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  TorvaSceneNode* node = GetNode();
  Taddo* hero = FindCollectingHero(mover);
  // Contacts by others than the hero, or on a heart that is already dead, end here before a
  // counter or reward changes.
  if (hero == nullptr || node == nullptr || !IsAlive()) return;
  PlayPickupSound("extralife", SoundFlags::kNotify, hero);
  if (AreaProgress* progress = CurrentAreaProgress()) {
    ++progress->HeartsFound;
    --progress->HeartsRemaining;
  }
  Vector3 where = node->GetWorldPosition();
  SpawnPickupEffect("interface_getExtraLife", where, 0);
  hero->health = hero->maxHealth;
  SendHudWidgetMessage("health", kMessageRefill, MessageArgument());
  if (hero->playedHeartHint) {
    hero->MaybeSayQuip(Taddo::kQuipPickup);
  } else {
    hero->QueueVoiceLine("zumbo_q_d_02", "hearthint");
    hero->playedHeartHint = true;
  }
  // At the maximum the counter is only shown; below it, 98 lives become 99 and the widget also
  // gets the place of the heart.
  if (hero->fields.lives >= Taddo::kMaxLives) {
    CoreServices::GetGameUi().FlyOnWidget("lives");
  } else {
    hero->fields.lives = std::min(hero->fields.lives + 1, Taddo::kMaxLives);
    SendHudWidgetMessage("lives", kMessageCollected, &where);
  }
  // Gone for good, like a page: hiding it would leave it in the saved objects.
  Kill();
}
