/*
 * Builds saved text by string appends, one finished line for each value.
 */
#include "levels/common/StateLines.h"

#include "objects/CritterMain.h"

std::string SaveCritterStateLines(CritterMain& script, int32_t state) {
  // The qualified call skips the script's own override, which would otherwise call back here
  // without end if it uses this helper.
  return script.CritterMain::SaveVariables() + "\t\tstate = " + std::to_string(state) + ";\n";
}

std::string OneTabLine(const char* key, int32_t value) {
  std::string line = "\t";
  line.append(key).append(" = ").append(std::to_string(value)).append(";\n");
  return line;
}
