/*
 * Ties a region to one critter by name and relays events to it. The lookup happens on message 20,
 * so until that has come a reset or the hero's entry finds no monster and does nothing.
 */
#include "levels/carnival/houseomirrors/MirrorMonsterRegionMain.h"

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(MirrorMonsterRegionMain);

MirrorMonsterRegionMain::MirrorMonsterRegionMain(TorvaSceneNode* node) : TorvaScript(node) {
  RegisterStringVariable("monster", &monsterName, "");
}
MirrorMonsterRegionMain::~MirrorMonsterRegionMain() = default;

Critter* MirrorMonsterRegionMain::GetMonster() const {
  return monsterScript_.Get() != nullptr ? monster_ : nullptr;
}

void MirrorMonsterRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  if (number == kMessageFindMonster) {
    // An absent or already dead monster is none.
    monster_ = monsterName.empty() ? nullptr : GetCritterManagerInterface().FindCritter(monsterName);
    TorvaScript* base = monster_ != nullptr ? monster_->GetScript() : nullptr;
    while (base != nullptr && base->GetScriptBelow() != nullptr) base = base->GetScriptBelow();
    // The reference is to the lowest script because those above it can come off while the node
    // lives, which would make a living monster read as gone.
    monsterScript_ = ScriptRef(base);
    // With no script there is nothing to watch or to send to, so the pointer is dropped too.
    if (base == nullptr) monster_ = nullptr;
  } else if (number == kMessageReset) {
    Critter* monster = GetMonster();
    if (TorvaScript* script = monster != nullptr ? monster->GetScript() : nullptr) {
      TorvaScript::Deliver(*script, this, kMonsterPutAway, 0);
    }
  }
}

void MirrorMonsterRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  Critter* monster = GetMonster();
  // A living monster is left as it is, so walking in and out during a fight changes nothing.
  if (monster == nullptr || !monster->killDone) return;
  if (TorvaScript* script = monster->GetScript()) TorvaScript::Deliver(*script, this, kMonsterRevive, 0);
}
