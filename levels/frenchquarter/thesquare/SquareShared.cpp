/*
 * Finds the square's critters and scripts by name and checks their type, giving null or false when
 * the target is absent.
 */
#include "levels/frenchquarter/thesquare/SquareShared.h"

#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "objects/Critter.h"
#include "player/Taddo.h"

namespace thesquare {

// A critter with killDone set counts as gone and is searched for again. A failed search empties
// the link, so the next call searches once more.
Critter* HeldCritter(NodeLink& link, std::string_view name) {
  if (auto* held = dynamic_cast<Critter*>(link.Get()); held != nullptr && !held->killDone) return held;
  Critter* critter = FindCritter(std::string(name));
  link = critter;
  return critter;
}

ClockPlatformMain* FindClockPlatform() { return dynamic_cast<ClockPlatformMain*>(TopScriptOf(kClockPlatform)); }

StoreDoorMain* FindStoreDoor(const std::string& name) { return dynamic_cast<StoreDoorMain*>(TopScriptOf(name)); }

bool IsHidden(const TorvaSceneNode* node) {
  // A null node counts as not hidden.
  return node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
}

bool PlaceHeroAt(const char* locator) { return PlaceAt(Hero(), FindLocator(locator)); }

}  // namespace thesquare
