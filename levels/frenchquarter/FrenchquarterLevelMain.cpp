/*
 * Keeps the level's flags and answers questions about them, all through HandleMessage. A message
 * number is turned into an index into the stores, and other numbers go to the base script. Only
 * the costume ball flag passes through LoadVariables and SaveVariables.
 */
#include "levels/frenchquarter/FrenchquarterLevelMain.h"

#include <algorithm>

#include "core/AchievementsManager.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(FrenchquarterLevelMain);

FrenchquarterLevelMain::FrenchquarterLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {}

void FrenchquarterLevelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Writes only when the sender passed a pointer to a bool; otherwise the question goes
  // unanswered.
  const auto answer = [&argument](bool value) {
    if (argument.PointsTo<bool>()) argument.WriteBool(value);
  };
  if (number == kKickedOut) {
    kickedOutOfCostumeBall = true;
  } else if (number == kAskKickedOut) {
    answer(kickedOutOfCostumeBall);
  } else if (number >= kFirstStore && number < kFirstStore + kStoreCount) {
    // Message 26 sets stores[2], and 31 asks for the same one; the range checks keep the index
    // within 0 to 4.
    stores[static_cast<size_t>(number - kFirstStore)] = true;
  } else if (number >= kFirstAskStore && number < kFirstAskStore + kStoreCount) {
    answer(stores[static_cast<size_t>(number - kFirstAskStore)]);
  } else {
    LevelScript::HandleMessage(sender, number, argument);
  }
  // Every message asks again: the achievements service keeps the unlock to once.
  if (std::all_of(stores.begin(), stores.end(), [](bool done) { return done; })) {
    if (const auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kEventAllShops, 1);
  }
}

void FrenchquarterLevelMain::LoadVariables(const TextData& section) {
  LevelScript::LoadVariables(section);
  kickedOutOfCostumeBall = section.GetBool(kKickedOutKey, false);
}

std::string FrenchquarterLevelMain::SaveVariables() {
  // The key is spelled out here and must stay equal to kKickedOutKey, or loading would not find
  // the flag.
  return LevelScript::SaveVariables() +
         FormatString("\t\tTaddoKickedOutOfCostumeBall = %i;\n", kickedOutOfCostumeBall ? 1 : 0);
}
