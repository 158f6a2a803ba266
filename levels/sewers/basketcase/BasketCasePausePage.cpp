/*
 * Describes the ride's pause page as data and lets the common RidePausePage draw it and read its
 * input. The page is built on first use, by whichever caller comes first, and the registrar at the
 * bottom hooks it into the pause during static initialisation.
 */
#include "levels/sewers/basketcase/BasketCasePausePage.h"

#include "levels/common/RidePausePage.h"
#include "levels/sewers/basketcase/BasketCaseRide.h"

namespace {

bool BasketCaseHalted() { return basketcase::GetRideShared().halted; }

const RidePausePage& BasketCasePage() {
  static const RidePausePage page = [] {
    RidePausePage made;
    made.areaName = basketcase::kAreaName;
    made.columnX = 780.0f;
    made.restartY = 500.0f;
    made.quitY = 590.0f;
    made.selectY = 710.0f;
    made.barX = 530.0f;
    // Points into the shared ride values, so the chosen line outlasts the pause menu.
    made.selection = &basketcase::GetRideShared().pauseSelection;
    made.halted = &BasketCaseHalted;
    made.restartTarget = &RidePauseHeroScript;
    made.restartValue = basketcase::kRideRestart;
    made.quit = &QuitBasketCaseRide;
    return made;
  }();
  return page;
}

// Its constructor does the work; the constant below exists just to run it.
struct BasketCasePauseHookRegistrar {
  BasketCasePauseHookRegistrar() { RegisterRidePausePage<&BasketCasePage>(); }
};
const BasketCasePauseHookRegistrar gBasketCasePauseHookRegistrar;

}  // namespace

bool UpdateBasketCasePausePage(BitmapFont* font) { return BasketCasePage().Draw(font); }

void HandleBasketCasePauseInput() { BasketCasePage().HandleInput(); }

void QuitBasketCaseRide() { LeaveRideFromPause(basketcase::kSewersLevel, "stealthRoom", "loadFromBasketCase"); }
