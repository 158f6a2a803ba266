/*
 * Passes the end of an animation on its node to the legs by name, without checking which clip
 * ended.
 */
#include "levels/carnival/bumpoff/Camera_elevatorMain.h"

#include "levels/carnival/insidevexmobot/InsideVexmobotSupport.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Camera_elevatorMain);

Camera_elevatorMain::Camera_elevatorMain(TorvaSceneNode* node) : TorvaScript(node) {}

void Camera_elevatorMain::OnAnimationFinished() {
  insidevexmobot::SendToNamed(kLegsName, this, kMessageRideOver, 0);
}
