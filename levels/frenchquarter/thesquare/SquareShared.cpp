#include "levels/frenchquarter/thesquare/SquareShared.h"

#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/StoreDoors.h"
#include "objects/Critter.h"
#include "player/Taddo.h"

namespace thesquare {

ClockPlatformMain* FindClockPlatform() { return dynamic_cast<ClockPlatformMain*>(TopScriptOf(kClockPlatform)); }

StoreDoorMain* FindStoreDoor(const std::string& name) { return dynamic_cast<StoreDoorMain*>(TopScriptOf(name)); }

bool IsHidden(const TorvaSceneNode* node) {
  return node != nullptr && (node->GetFlags() & TorvaSceneNode::kFlagHidden) != 0;
}

bool PlaceHeroAt(const char* locator) { return PlaceAt(Hero(), FindLocator(locator)); }

}  // namespace thesquare
