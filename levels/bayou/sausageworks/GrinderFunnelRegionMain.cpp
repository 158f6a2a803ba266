/*
 * Sorts what enters the funnel into two cases. The hero loses a heavy critter he carries, which is
 * sent through the same entry handling as if it had fallen in, and he is then given the script
 * that spits him out. Other nodes are passed to the grinder if their name marks them as sausage
 * critters, and ignored otherwise.
 */
#include "levels/bayou/sausageworks/GrinderFunnelRegionMain.h"

#include "foundation/Strings.h"
#include "levels/bayou/sausageworks/SausageGrinderMain.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(GrinderFunnelRegionMain);

namespace {

bool IsSausageCritterName(const std::string& name) {
  // Lower-casing makes the prefix test ignore case: "Raccoon_02" passes, "old_raccoon" does not.
  const std::string lower = ToLower(name);
  for (const char* prefix : {"raccoon", "beaver", "mouse"}) {
    if (lower.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

GrinderFunnelRegionMain::GrinderFunnelRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

void GrinderFunnelRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr) return;
  if (node == GetCritterManagerInterface().GetHero()) {
    auto* hero = dynamic_cast<Taddo*>(node);
    if (hero == nullptr) return;
    CarriedObject* carried = hero->carriedObject.Get();
    if (carried != nullptr && carried->kind == kCritterHeavy) {
      hero->DropCarriedObject(false);
      // His carry state ends with the load; his own base script stays.
      if (TorvaScript* top = hero->GetTopScript(); top != nullptr && hero->GetScriptStack().size() > 1) top->Kill();
      // The pointer was taken before the drop, so it still names the critter. This second call
      // takes the path below, since the critter is not the hero.
      OnEnter(carried);
    }
    hero->AttachScriptByName("TaddoSpitFromGrinder");
    return;
  }
  if (!IsSausageCritterName(node->GetName())) return;
  Critter* grinder = GetCritterManagerInterface().FindCritter("sausagegrinder");
  TorvaScript* script = grinder != nullptr ? grinder->GetScript() : nullptr;
  if (script != nullptr) TorvaScript::Deliver(*script, this, SausageGrinderMain::kMessageDelivered, node);
}
