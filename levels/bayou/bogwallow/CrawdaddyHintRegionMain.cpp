/*
 * Gives voice hints when the vehicle the hero is riding enters the region. OnEnter asks the trap's
 * script for its state and queues the line for closed or open, with a flag for each line.
 */
#include "levels/bayou/bogwallow/CrawdaddyHintRegionMain.h"

#include "objects/BasicDoorMain.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CrawdaddyHintRegionMain);

namespace {

// The trap's door state; -1 when there is no trap to ask.
int32_t AskCrawdadTrapState(TorvaScript* asker) {
  // Stays -1 without a trap or script; that matches neither state, so no hint is given.
  int32_t answer = -1;
  const Critter* trap = GetCritterManagerInterface().FindCritter("crawdadtrap");
  if (TorvaScript* script = trap != nullptr ? trap->GetScript() : nullptr) {
    // The trap writes its state through the pointer before Deliver returns.
    TorvaScript::Deliver(*script, asker, BasicDoorMain::kMessageQueryState, &answer);
  }
  return answer;
}

}  // namespace

CrawdaddyHintRegionMain::CrawdaddyHintRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void CrawdaddyHintRegionMain::OnEnter(TorvaSceneNode* node) {
  auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
  if (hero == nullptr || node == nullptr || hero->fields.vehicle.empty()) return;
  const Critter* vehicle = hero->GetVehicle();
  if (vehicle == nullptr || node != vehicle) return;
  if (!trapUpHintGiven && AskCrawdadTrapState(this) == BasicDoorMain::kStateClosed) {
    hero->QueueVoiceLine(kTrapUpLine, "");
    // Set only once the line is queued, so entering while the trap is still moving uses up no
    // hint.
    trapUpHintGiven = true;
  }
  if (!trapDownHintGiven && AskCrawdadTrapState(this) == BasicDoorMain::kStateOpen) {
    hero->QueueVoiceLine(kTrapDownLine, "");
    trapDownHintGiven = true;
  }
}
