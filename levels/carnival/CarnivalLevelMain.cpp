/*
 * Keeps two solved flags, set and queried through messages and carried through the save text.
 * Message numbers other than its four go on to LevelScript, and loading and saving run the base
 * before adding the two flags.
 */
#include "levels/carnival/CarnivalLevelMain.h"

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(CarnivalLevelMain);

CarnivalLevelMain::CarnivalLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {}

void CarnivalLevelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Queries answer one byte, never a wider word through the argument.
  const auto answer = [&argument](bool value) {
    // An argument that does not point to a bool is left untouched, so the asker keeps the value it
    // had.
    if (argument.PointsTo<bool>()) argument.WriteBool(value);
  };
  switch (number) {
    case kScareHouseSolved: solvedSH = true; return;
    case kAskScareHouseSolved: answer(solvedSH); return;
    case kHouseOMirrorsSolved: solvedHOM = true; return;
    case kAskHouseOMirrorsSolved: answer(solvedHOM); return;
    default: LevelScript::HandleMessage(sender, number, argument); return;
  }
}

void CarnivalLevelMain::LoadVariables(const TextData& section) {
  LevelScript::LoadVariables(section);
  solvedSH = section.GetBool("solvedSH", false);
  solvedHOM = section.GetBool("solvedHOM", false);
}

std::string CarnivalLevelMain::SaveVariables() {
  // The keys must match those LoadVariables reads; a key changed here alone would load as false.
  return LevelScript::SaveVariables() + FormatString("\t\tsolvedSH = %d;\n", solvedSH ? 1 : 0) +
         FormatString("\t\tsolvedHOM = %d;\n", solvedHOM ? 1 : 0);
}
