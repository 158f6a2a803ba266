/*
 * Gives the seventeen menu camera classes their script registration and one shared behaviour: when
 * a camera's animation finishes, the common base clears the flag that ZumboShopLevelMain set when
 * it started the flight.
 */
#include "ui/ZumboShopCameraMain.h"

#include "scene/StaticRegistration.h"
#include "ui/FrontEndMenu.h"

TORVA_REGISTER_SCRIPT(Camera_ChaptersMain);
TORVA_REGISTER_SCRIPT(Camera_ContinueAMain);
TORVA_REGISTER_SCRIPT(Camera_GameABMain);
TORVA_REGISTER_SCRIPT(Camera_GameBCMain);
TORVA_REGISTER_SCRIPT(Camera_GameCDMain);
TORVA_REGISTER_SCRIPT(Camera_NewGameAMain);
TORVA_REGISTER_SCRIPT(Camera_NewGameBMain);
TORVA_REGISTER_SCRIPT(Camera_NewGameCMain);
TORVA_REGISTER_SCRIPT(Camera_NewGameDMain);
TORVA_REGISTER_SCRIPT(Camera_NewGameMain);
TORVA_REGISTER_SCRIPT(Camera_OptionsMain);
TORVA_REGISTER_SCRIPT(Camera_SavedGameAMain);
TORVA_REGISTER_SCRIPT(Camera_SavedGameBMain);
TORVA_REGISTER_SCRIPT(Camera_SavedGameCMain);
TORVA_REGISTER_SCRIPT(Camera_SavedGameDMain);
TORVA_REGISTER_SCRIPT(Camera_SavedGameMain);
TORVA_REGISTER_SCRIPT(Camera_chaptersCloseUpMain);

ZumboShopCameraMain::ZumboShopCameraMain(TorvaSceneNode* node) : TorvaScript(node) {}

ZumboShopCameraMain::~ZumboShopCameraMain() = default;

// While the flag is still set, ZumboShopLevelMain::Update reads no menu direction, so a flight
// must end here.
void ZumboShopCameraMain::OnAnimationFinished() { MenuCameraMoving() = false; }
