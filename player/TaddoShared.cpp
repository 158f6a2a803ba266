#include "player/TaddoShared.h"

#include "player/Taddo.h"

TaddoShared::TaddoShared(TorvaSceneNode* node) : CritterMain(node) {}

Taddo* TaddoShared::GetTaddo() const { return dynamic_cast<Taddo*>(GetNode()); }

void TaddoShared::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessagePause) return;
  if (number == kMessageMonsterKilled) {
    if (Taddo* hero = GetTaddo()) hero->MaybeSayQuip(Taddo::kQuipMonsterKilled);
    return;
  }
  CritterMain::HandleMessage(sender, number, argument);
}

void TaddoShared::SetState(int32_t newState) { state = newState; }
