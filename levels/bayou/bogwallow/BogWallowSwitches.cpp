#include "levels/bayou/bogwallow/BogWallowSwitches.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Switch_DrawBridgeMain);
TORVA_REGISTER_SCRIPT(Switch_GateMain);
TORVA_REGISTER_SCRIPT(Switch_TrapMain);

namespace {

// Single use (the pull fades the pad instead of posting a return), the stone lever's
// clip, and no return of its own.
void MakeBogWallowSwitchOneShot(SwitchMain& lever) {
  lever.singleUse = true;
  lever.SetDownAnimation("SwitchTorva_down");
  lever.resetTime = -1.0f;
}

}  // namespace

Switch_DrawBridgeMain::Switch_DrawBridgeMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  MakeBogWallowSwitchOneShot(*this);
}
Switch_DrawBridgeMain::~Switch_DrawBridgeMain() = default;

Switch_GateMain::Switch_GateMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) { MakeBogWallowSwitchOneShot(*this); }
Switch_GateMain::~Switch_GateMain() = default;

Switch_TrapMain::Switch_TrapMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) { MakeBogWallowSwitchOneShot(*this); }
Switch_TrapMain::~Switch_TrapMain() = default;
