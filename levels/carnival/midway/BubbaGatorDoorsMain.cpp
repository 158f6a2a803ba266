/*
 * Translates a respawn into the door's open message and a level load into its set-open message,
 * and adds sounds to the opening and closing states. The basic door still receives the original
 * messages and state changes afterwards. The wheel-of-mystery doors differ just in their opening
 * clip.
 */
#include "levels/carnival/midway/BubbaGatorDoorsMain.h"

#include "player/TaddoCutScene.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BubbaGatorDoorsMain);
TORVA_REGISTER_SCRIPT(WheelOfMysteryDoorsMain);

BubbaGatorDoorsMain::BubbaGatorDoorsMain(TorvaSceneNode* node, const char* openClipName) : BasicDoorMain(node) {
  openClip = FindHeroClip(openClipName);
}
BubbaGatorDoorsMain::~BubbaGatorDoorsMain() = default;

void BubbaGatorDoorsMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == kMessageRespawned) {
    // Sent to itself, the message runs through this handler again and reaches the basic door
    // before the respawn message does.
    HandleMessage(this, kMessageOpen, 0);
  } else if (number == kMessageLevelLoaded) {
    HandleMessage(this, kMessageSetOpen, 0);
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

// The old state is not compared, so setting the opening state twice plays its sound twice.
void BubbaGatorDoorsMain::SetState(int32_t newState) {
  if (newState == kStateOpening) {
    PlaySound("cjm_wheelroomopen", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  } else if (newState == kStateClosing) {
    PlaySound("cjm_wheelroomclose", SoundFlags::kNotify, GetNode(), true, 0.0f, 0.0f);
  }
  BasicDoorMain::SetState(newState);
}

WheelOfMysteryDoorsMain::WheelOfMysteryDoorsMain(TorvaSceneNode* node)
    : BubbaGatorDoorsMain(node, "wheelofmysterydoors_open") {}
WheelOfMysteryDoorsMain::~WheelOfMysteryDoorsMain() = default;
