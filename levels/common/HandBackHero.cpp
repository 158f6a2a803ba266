#include "levels/common/HandBackHero.h"

#include "objects/CutsceneDriver.h"
#include "objects/Locator.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"

void HandBackHero(Taddo* hero, const HeroHandBack& how) {
  if (hero == nullptr) return;
  CutsceneAnimationScript::RemoveFrom(hero);
  hero->SetFlags(TorvaSceneNode::kFlagHidden, how.hidden, false);
  if (how.locator != nullptr) {
    LocatorManager* locators = GetLocatorManager();
    if (const Locator* spot = locators != nullptr ? locators->FindLocator(how.locator) : nullptr) {
      hero->SetWorldPosition(spot->location);
      hero->SetRotationFromDirection(spot->k);
    }
  }
  if (how.position) hero->SetWorldPosition(*how.position);
  if (how.rotation) hero->SetRotation(*how.rotation);
  // The clips moved him: none of that motion carries on into play.
  hero->velocity = Vector3();
  if (how.control) {
    hero->idleReady = true;
    hero->EnableControl();
    hero->frozen = false;
    hero->SetAnimationSpeed(1.0f);
  }
  hero->SetWhammyReady(how.whammyReady);
}
