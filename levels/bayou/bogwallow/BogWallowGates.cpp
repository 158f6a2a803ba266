#include "levels/bayou/bogwallow/BogWallowGates.h"

#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DrawBridgeMain);
TORVA_REGISTER_SCRIPT(GatePipeMain);

// The door base shows the open camera as the opening starts and gives the hero's camera
// back without a blend when the clip ends.
DrawBridgeMain::DrawBridgeMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("drawbridge_down");
  openCamera = "camera_drawBridge";
}

GatePipeMain::GatePipeMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip("gatepipe_open");
  openCamera = "camera_gatePipe";
}
