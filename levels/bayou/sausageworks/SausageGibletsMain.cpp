/*
 * Moves a lump every frame until the first contact that counts, then reports and dies. Contact
 * with the grinder is ignored, and the maker ends it without a message; anything else tells both
 * maker and grinder, and the hero also takes a hit.
 */
#include "levels/bayou/sausageworks/SausageGibletsMain.h"

#include "levels/bayou/sausageworks/SausageGrinderMain.h"
#include "objects/CritterManagerInterface.h"
#include "objects/HitInfo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SausageGibletsMain);

namespace {

TorvaScript* GibletsTargetScript(Critter* critter) { return critter != nullptr ? critter->GetScript() : nullptr; }

}  // namespace

SausageGibletsMain::SausageGibletsMain(TorvaSceneNode* node) : CritterMain(node) { EnableUpdate(); }

void SausageGibletsMain::Update() { MoveNode(0.0f); }

void SausageGibletsMain::OnCollision(int32_t /*flag*/, TorvaSceneNode* other, CollisionHit* /*hit*/) {
  // A contact that comes after Kill must not send the messages a second time.
  if (!IsAlive()) return;
  CritterManagerInterface& critters = GetCritterManagerInterface();
  Critter* maker = critters.FindCritter("sausagemaker");
  Critter* grinder = critters.FindCritter("sausagegrinder");
  // The null test matters: with no grinder found, a contact without a node would equal the null
  // grinder and be ignored.
  if (other != nullptr && other == grinder) return;
  if (other == nullptr || other != maker) {
    TorvaScript* makerScript = GibletsTargetScript(maker);
    TorvaScript* grinderScript = GibletsTargetScript(grinder);
    if (makerScript != nullptr) TorvaScript::Deliver(*makerScript, this, kMessageMakerForget, GetNode());
    if (grinderScript != nullptr) {
      TorvaScript::Deliver(*grinderScript, this, SausageGrinderMain::kMessageGooMissed, 0);
    }
    Critter* hero = critters.GetHero();
    if (other != nullptr && other == hero) {
      if (grinderScript != nullptr) {
        TorvaScript::Deliver(*grinderScript, this, SausageGrinderMain::kMessageGooHitHero, GetNode());
      }
      if (TorvaScript* heroScript = hero->GetScript()) {
        // The hit is a local, so its address is good only while this call of OnCollision runs.
        HitInfo hit{"SausageGoo", "hit", 1.0f, 1};
        TorvaScript::Deliver(*heroScript, this, 0, &hit);
      }
    }
  }
  Kill();
}
