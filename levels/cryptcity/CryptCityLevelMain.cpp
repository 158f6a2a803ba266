#include "levels/cryptcity/CryptCityLevelMain.h"

#include "scene/StaticRegistration.h"

// The level load asks for "<level>LevelMain", here "cryptcityLevelMain"; the registry's
// names are compared without regard to case.
TORVA_REGISTER_SCRIPT(CryptCityLevelMain);

CryptCityLevelMain::CryptCityLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {}
