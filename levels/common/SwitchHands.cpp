/*
 * Answers from the hero's carried link: no hero refuses, an empty link allows, and otherwise the
 * carried object decides.
 */
#include "levels/common/SwitchHands.h"

#include "objects/CarriedObject.h"
#include "player/Taddo.h"

bool HandsAllowSwitchUse(Taddo* hero) {
  if (hero == nullptr) return false;
  const CarriedObject* carried = hero->carriedObject.Get();
  return carried == nullptr || carried->allowsSwitchUse;
}
