/*
 * Makes a pickup whose collection updates the level's count, the HUD, the achievements and the
 * hero's bag in one pass. A touch and the silent message share Collect; only sound, effect and the
 * hero's pickup reaction depend on the touch. The first three are updated even when no hero is
 * found.
 */
#include "shared/DustClusterMain.h"

#include "core/AchievementsManager.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "foundation/AssetCache.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_NODE_TYPE(DustCluster);
TORVA_REGISTER_SCRIPT(DustClusterMain);

namespace {

GatorNode* g_clusterLeader = nullptr;
constexpr Vector3 kGlowColour{0.0f, 0.372f, 0.968f};

}  // namespace

DustCluster::DustCluster() : Clone(&g_clusterLeader) { eyeVisible = true; }

DustClusterMain::DustClusterMain(TorvaSceneNode* node) : CritterMain(node) {
  Critter* critter = GetCritter();
  if (critter == nullptr) return;
  critter->kind = kCritterPickup;
  *critter->GetScale() = Vector3(0.5f, 0.5f, 0.5f);
  // The scale was written through a pointer, which the node can't notice, so its cached world
  // transform has to be dropped by hand.
  critter->InvalidateWorldTransform();
  critter->SetOutlineGlow(TextureHandle(), kGlowColour, 0.0125f, 0.025f, 1.0f);
  critter->SetFlags(TorvaSceneNode::kFlagDistanceSorted, true, true);
}

DustClusterMain::~DustClusterMain() = default;

void DustClusterMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageCollectSilently) {
    Collect(false);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void DustClusterMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (FindCollectingHero(mover) != nullptr) Collect(true);
}

void DustClusterMain::Collect(bool touched) {
  TorvaSceneNode* node = GetNode();
  // Stops a second collection of a cluster that is already killed, which would count it twice
  // everywhere.
  if (!IsAlive() || node == nullptr) return;
  LevelManager* levels = LevelManager::Get();
  if (levels != nullptr && levels->currentLevel != nullptr) levels->currentLevel->CountClusterFound();
  Taddo* hero = FindHeroTaddo();
  Vector3 where = node->GetWorldPosition();
  if (touched) {
    PlayPickupSound("intbagpup", SoundFlags::kNotify, hero);
    SpawnPickupEffect("dustClusterPickup", where, node->GetZoneId());
  }
  SendHudWidgetMessage("clusters", 21, &where);
  if (std::shared_ptr<AchievementsManager> achievements = AchievementsManager::GetInstance()) {
    achievements->OnGameEvent(2, 1);
  }
  if (hero != nullptr) {
    int32_t count = hero->fields.clusters + 1;
    // With 99 held, this one makes 100: maximum health rises by 4, health is filled up and the
    // count returns to 0. The hero therefore holds 0 to 99 between pickups.
    if (count >= kClustersPerBag) {
      hero->maxHealth += kHealthPerBag;
      hero->health = hero->maxHealth;
      count -= kClustersPerBag;
    }
    hero->fields.clusters = count;
    // Comes after the count is stored, so the reaction sees the new value.
    if (touched) hero->OnDustBagPickedUp();
  }
  Kill();
}
