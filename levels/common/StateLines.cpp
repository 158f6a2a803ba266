#include "levels/common/StateLines.h"

#include "objects/CritterMain.h"

std::string SaveCritterStateLines(CritterMain& script, int32_t state) {
  return script.CritterMain::SaveVariables() + "\t\tstate = " + std::to_string(state) + ";\n";
}
