#include "levels/frenchquarter/museum/DinoBossMain.h"

#include "levels/frenchquarter/museum/MuseumForDino.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(DinoBossMain);

DinoBossMain::DinoBossMain(TorvaSceneNode* node) : CritterMain(node) { state = 0; }

DinoBossMain::~DinoBossMain() = default;
