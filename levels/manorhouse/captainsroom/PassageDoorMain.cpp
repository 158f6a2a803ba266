/*
 * Gives each of the two passage doors its own opening clip at construction; the classes add
 * nothing else, so all their behaviour is that of BasicDoorMain.
 */
#include "levels/manorhouse/captainsroom/PassageDoorMain.h"

#include "levels/common/LevelLookups.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(PassageEnterMain);
TORVA_REGISTER_SCRIPT(PassageExitMain);

PassageEnterMain::PassageEnterMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("passageEnter_open");
}

PassageEnterMain::~PassageEnterMain() = default;

PassageExitMain::PassageExitMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = level_common::Clip("passageExit_open");
}

PassageExitMain::~PassageExitMain() = default;
