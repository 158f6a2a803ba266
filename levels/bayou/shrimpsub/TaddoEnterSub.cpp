#include "levels/bayou/shrimpsub/TaddoEnterSub.h"

#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TaddoEnterSub);
TORVA_REGISTER_SCRIPT(TaddoExitSub);

namespace {

constexpr const char* kSubVehicleName = "shrimpsub";

}  // namespace

TaddoEnterSub::TaddoEnterSub(TorvaSceneNode* node) : TaddoEnterVehicle(node, kSubVehicleName, "taddo_shrimpSubEntry") {}

TaddoEnterSub::~TaddoEnterSub() = default;

TaddoExitSub::TaddoExitSub(TorvaSceneNode* node)
    : TaddoExitVehicle(node, kSubVehicleName, "taddo_shrimpSubExit", false) {}

TaddoExitSub::~TaddoExitSub() = default;
