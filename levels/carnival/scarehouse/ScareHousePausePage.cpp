/*
 * Sets up the shared ride pause page with this ride's layout, selection and actions. The public
 * functions only forward to that one page, and a static object registers it at program start.
 * Restart sends kRideRestart to the target RidePauseHeroScript supplies, while quit leaves for the
 * carnival level.
 */
#include "levels/carnival/scarehouse/ScareHousePausePage.h"

#include "levels/carnival/scarehouse/RideState.h"
#include "levels/common/RidePausePage.h"

namespace {

bool ScareHouseHalted() { return scarehouse::GetRideShared().tryAgainOpen; }

const RidePausePage& ScareHousePage() {
  // Built once, on first use, and constant from then on.
  static const RidePausePage page = [] {
    RidePausePage made;
    made.areaName = scarehouse::kAreaName;
    made.columnX = ScareHousePausePage::kColumnX;
    made.restartY = ScareHousePausePage::kRestartY;
    made.quitY = ScareHousePausePage::kQuitY;
    made.selectY = ScareHousePausePage::kSelectY;
    // A pointer into the shared values, so the chosen item survives from one pause to the next.
    made.selection = &scarehouse::GetRideShared().pauseSelection;
    // Passed as a function so that the page can ask for the current tryAgainOpen rather than hold
    // a copy from when it was built.
    made.halted = &ScareHouseHalted;
    made.restartTarget = &RidePauseHeroScript;
    made.restartValue = scarehouse::kRideRestart;
    made.quit = &QuitScareHouseRide;
    return made;
  }();
  return page;
}

struct ScareHousePauseHookRegistrar {
  ScareHousePauseHookRegistrar() { RegisterRidePausePage<&ScareHousePage>(); }
};
const ScareHousePauseHookRegistrar gScareHousePauseHookRegistrar;

}  // namespace

bool ScareHousePausePage::Applies() { return ScareHousePage().Applies(); }

void ScareHousePausePage::HandleInput() { ScareHousePage().HandleInput(); }

bool UpdateScareHousePausePage(BitmapFont* font) { return ScareHousePage().Draw(font); }

void QuitScareHouseRide() {
  LeaveRideFromPause(scarehouse::kCarnivalLevel, scarehouse::kLandORidesArea, scarehouse::kLeaveLocator);
}
