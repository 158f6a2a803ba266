/*
 * Registers the wall switch script and replaces the base's down clip on construction.
 */
#include "levels/bayou/sausageworks/SwitchSausageMain.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SwitchSausageMain);

SwitchSausageMain::SwitchSausageMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  SetDownAnimation("switchSausage_down");
}
