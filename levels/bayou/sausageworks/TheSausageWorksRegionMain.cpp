/*
 * Registers the zone script and hands its node to LevelScript, adding no behaviour of its own.
 */
#include "levels/bayou/sausageworks/TheSausageWorksRegionMain.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TheSausageWorksRegionMain);

TheSausageWorksRegionMain::TheSausageWorksRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

TheSausageWorksRegionMain::~TheSausageWorksRegionMain() = default;
