/*
 * Makes a pickup that counts itself into the area's progress when its script is constructed and
 * reports its collection to the HUD. A touch and the silent message both end in Collect, which
 * differs only in sound and effect. The hero's reaction depends on a flag kept on him, so all
 * pages share it.
 */
#include "shared/CharmPageMain.h"

#include "core/GameUiInterface.h"
#include "core/ProgressRecords.h"
#include "player/Taddo.h"
#include "player/TaddoHero.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"
#include "shared/PickupSupport.h"

TORVA_REGISTER_NODE_TYPE(CharmPage);
TORVA_REGISTER_SCRIPT(CharmPageMain);

namespace {

GatorNode* g_pageLeader = nullptr;
constexpr float kSize = 0.15f;
constexpr float kPageSlopeLimit = 0.1745329f;

}  // namespace

CharmPage::CharmPage() : Clone(&g_pageLeader) { eyeVisible = true; }

CharmPageMain::CharmPageMain(TorvaSceneNode* node) : CritterMain(node) {
  if (Critter* critter = GetCritter()) {
    critter->kind = kCritterPickup;
    critter->SetRadius(kSize);
    critter->SetHeight(kSize);
    critter->slopeLimit = kPageSlopeLimit;
    critter->SetFlags(TorvaSceneNode::kFlagDistanceSorted, true, false);
  }
  // Raised here and not lowered in this class; without area progress the page is not counted.
  if (AreaProgress* progress = CurrentAreaProgress()) ++progress->PagesRemaining;
}

CharmPageMain::~CharmPageMain() = default;

void CharmPageMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageCollectSilently) {
    Collect(false);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void CharmPageMain::OnCollidedBy(int32_t /*flag*/, TorvaSceneNode* mover, CollisionHit* /*hit*/) {
  if (FindCollectingHero(mover) != nullptr) Collect(true);
}

void CharmPageMain::Collect(bool touched) {
  TorvaSceneNode* node = GetNode();
  // A page that is already killed is ignored, so a touch and a message together can't count it
  // twice.
  if (!IsAlive() || node == nullptr) return;
  Taddo* hero = FindHeroTaddo();
  // A local copy, because the HUD message takes its address.
  Vector3 where = node->GetWorldPosition();
  if (touched) {
    PlayPickupSound("intpage", SoundFlags::kNotify, hero);
    SpawnPickupEffect("CharmPageEnterExit", where, 0);
  }
  SendHudWidgetMessage("pages", 21, &where);
  if (hero != nullptr) {
    // The first page queues the hint line in place of a pickup quip; later pages see the flag and
    // try the quip. The silent way goes through here too.
    if (hero->playedPageHintFirst) {
      hero->MaybeSayQuip(Taddo::kQuipPickup);
    } else {
      hero->QueueVoiceLine("zumbo_q_ms_02", "");
      hero->playedPageHintFirst = true;
    }
  }
  Kill();
}
