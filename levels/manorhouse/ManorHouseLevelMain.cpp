/*
 * Keeps the level's progress flags, which other scripts set and query by message number and which
 * are written into the saved game. Callers use the static Ask and Set, which deliver to whichever
 * level script is current, so they need no pointer to this object. A message can only turn a flag
 * on; loading a section replaces them all.
 */
#include "levels/manorhouse/ManorHouseLevelMain.h"

#include "core/LevelManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(ManorHouseLevelMain);

ManorHouseLevelMain::ManorHouseLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {}

void ManorHouseLevelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Queries answer one byte, never a wider word through the argument; no address, no answer.
  const auto answer = [&argument](bool value) {
    // An argument that is not a bool's address, such as the plain 0 that Set passes, gets no
    // answer and nothing is written.
    if (argument.PointsTo<bool>()) argument.WriteBool(value);
  };
  switch (number) {
    case kButlerSummoned: wasbutlersummoned = true; return;
    case kAskButlerSummoned: answer(wasbutlersummoned); return;
    case kSolvedUG: solvedUG = true; return;
    case kAskSolvedUG: answer(solvedUG); return;
    case kSolvedTR: solvedTR = true; return;
    case kAskSolvedTR: answer(solvedTR); return;
    case kSecondFloorUnlocked: secondFloorUnlocked = true; return;
    case kAskSecondFloorUnlocked: answer(secondFloorUnlocked); return;
    case kThirdFloorUnlocked: thirdFloorUnlocked = true; return;
    case kAskThirdFloorUnlocked: answer(thirdFloorUnlocked); return;
    case kExitedTR: exitedTR = true; return;
    case kAskExitedTR: answer(exitedTR); return;
    default: LevelScript::HandleMessage(sender, number, argument); return;
  }
}

void ManorHouseLevelMain::LoadVariables(const TextData& section) {
  LevelScript::LoadVariables(section);
  // A key missing from the section loads as false, whatever the flag was before. The keys must
  // match those in SaveVariables.
  wasbutlersummoned = section.GetBool("wasbutlersummoned", false);
  solvedUG = section.GetBool("solvedUG", false);
  solvedTR = section.GetBool("solvedTR", false);
  secondFloorUnlocked = section.GetBool("secondFloorUnlocked", false);
  thirdFloorUnlocked = section.GetBool("thirdFloorUnlocked", false);
  exitedTR = section.GetBool("exitedTR", false);
}

std::string ManorHouseLevelMain::SaveVariables() {
  // UG before TR, whatever order the fields stand in.
  const auto line = [](const char* key, bool value) { return FormatString("\t\t%s = %d;\n", key, value ? 1 : 0); };
  // The base class's text comes first, then one line for each flag; a solved UG gives "solvedUG =
  // 1;" after two tabs.
  return LevelScript::SaveVariables() + line("wasbutlersummoned", wasbutlersummoned) + line("solvedUG", solvedUG) +
         line("solvedTR", solvedTR) + line("secondFloorUnlocked", secondFloorUnlocked) +
         line("thirdFloorUnlocked", thirdFloorUnlocked) + line("exitedTR", exitedTR);
}

namespace {
// Null when there is no manager, no level or no script, so callers need a single test.
TorvaScript* CurrentLevelScript() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  return level != nullptr ? level->levelScript : nullptr;
}
}  // namespace

bool ManorHouseLevelMain::Ask(int32_t number) {
  // Stays false unless a handler writes to it. The address is that of a local, so the answer must
  // be written before Deliver returns.
  bool value = false;
  if (TorvaScript* main = CurrentLevelScript()) TorvaScript::Deliver(*main, nullptr, number, &value);
  return value;
}

void ManorHouseLevelMain::Set(int32_t number) {
  // With no level script the flag is simply not recorded.
  if (TorvaScript* main = CurrentLevelScript()) TorvaScript::Deliver(*main, nullptr, number, 0);
}
