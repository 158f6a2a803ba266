/*
 * Sets the room up by messages: the boss and the generator are looked up as critters by name, the
 * mirror-monster regions are reached by a shared name prefix, and one that is missing is passed
 * over without stopping the rest. SendAppearPositions does the boss's part and may be repeated,
 * since it begins by clearing what he held.
 */
#include "levels/carnival/houseomirrors/HouseOMirrorsRegionMain.h"

#include "foundation/Strings.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "scene/RegionManager.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaEngine.h"

TORVA_REGISTER_SCRIPT(HouseOMirrorsRegionMain);

HouseOMirrorsRegionMain::HouseOMirrorsRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}
HouseOMirrorsRegionMain::~HouseOMirrorsRegionMain() = default;

void HouseOMirrorsRegionMain::OnEnter(TorvaSceneNode* node) {
  // Tested before the base's OnEnter runs, so the answer still speaks of earlier entries only.
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  SendAppearPositions();

  const Critter* generator = GetCritterManagerInterface().FindCritter("generator");
  if (TorvaScript* script = generator != nullptr ? generator->GetScript() : nullptr) {
    // The argument points to a local that dies with this block, so the receiver must copy the
    // value while it handles the message.
    float spin = kGeneratorSpinSeconds;
    TorvaScript::Deliver(*script, this, kGeneratorSpinTime, &spin);
  }

  TorvaEngine* engine = TorvaEngine::Instance();
  if (RegionManager* regions = engine != nullptr ? engine->GetRegionManager() : nullptr) {
    regions->BroadcastMessageByPrefix("region_mirrorMonster", this, kRegionFindMonster, 0);
  }
  // The hero camera has no default-on option byte to clear here: it keeps its settings.
}

void HouseOMirrorsRegionMain::SendAppearPositions() {
  const Critter* boss = GetCritterManagerInterface().FindCritter("evilTaddo");
  TorvaScript* script = boss != nullptr ? boss->GetScript() : nullptr;
  if (script == nullptr) return;
  // Clearing first keeps a second call from adding the same positions twice.
  TorvaScript::Deliver(*script, this, kBossClearPositions, 0);
  LocatorManager* locators = GetLocatorManager();
  if (locators == nullptr) return;
  for (int32_t i = 0; i < kAppearLocatorCount; ++i) {
    // The sum is an int that %c prints as a letter: i = 0 gives "locator_evilTaddoAppearA", i = 4
    // gives "locator_evilTaddoAppearE".
    Locator* locator = locators->FindLocator(FormatString("locator_evilTaddoAppear%c", 'A' + i));
    if (locator == nullptr) continue;
    TorvaScript::Deliver(*script, this, kBossAddPosition, locator);
    // The boss may have gone while taking them.
    if (!script->IsAlive()) return;
  }
}
