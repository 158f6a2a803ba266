/*
 * Keeps the sewers' trial flags and answers for them by message. Other scripts come in through the
 * static Tell and Ask, which find the current level's script with Current and pass the number to
 * its HandleMessage; in another level they quietly do nothing or give false. The flags travel
 * through LoadVariables and SaveVariables, whose key names have to agree.
 */
#include "levels/sewers/SewersLevelMain.h"

#include "core/LevelManager.h"
#include "core/ProgressRecords.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(SewersLevelMain);

SewersLevelMain::SewersLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {}

void SewersLevelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // A query without a place for the answer is ignored.
  const auto answer = [&argument](bool value) {
    if (argument.PointsTo<bool>()) argument.WriteBool(value);
  };
  // A trial solved for the first time also waits for Ethel; solving it again does not.
  const auto solve = [this](bool& flag) {
    // Leaving early keeps a repeated solve from raising pendingDelivery again after kDelivered has
    // cleared it.
    if (flag) return;
    flag = true;
    pendingDelivery = true;
  };
  switch (number) {
    case kSolveBasketCase: solve(solvedBC); break;
    case kAskBasketCase: answer(solvedBC); break;
    case kSolvePropellerRoom: solve(solvedPR); break;
    case kAskPropellerRoom: answer(solvedPR); break;
    // The rocket lab sets its flag directly, so unlike the other three trials it never leaves a
    // delivery pending.
    case kSolveRocketLab: solvedRL = true; break;
    case kAskRocketLab: answer(solvedRL); break;
    case kSolveThrottleUp: solve(solvedTU); break;
    case kAskThrottleUp: answer(solvedTU); break;
    case kDelivered: pendingDelivery = false; break;
    case kAskPendingDelivery: answer(pendingDelivery); break;
    default: LevelScript::HandleMessage(sender, number, argument); break;
  }
}

void SewersLevelMain::LoadVariables(const TextData& section) {
  LevelScript::LoadVariables(section);
  // A key absent from the section reads as false, so a level without saved values starts unsolved.
  solvedBC = section.GetBool("solvedBC", false);
  solvedPR = section.GetBool("solvedPR", false);
  solvedRL = section.GetBool("solvedRL", false);
  solvedTU = section.GetBool("solvedTU", false);
  pendingDelivery = section.GetBool("pendingDelivery", false);
}

std::string SewersLevelMain::SaveVariables() {
  return LevelScript::SaveVariables() + FormatString("\t\tsolvedBC = %d;\n", solvedBC ? 1 : 0) +
         FormatString("\t\tsolvedPR = %d;\n", solvedPR ? 1 : 0) + FormatString("\t\tsolvedRL = %d;\n", solvedRL ? 1 : 0) +
         FormatString("\t\tsolvedTU = %d;\n", solvedTU ? 1 : 0) +
         FormatString("\t\tpendingDelivery = %d;\n", pendingDelivery ? 1 : 0);
}

SewersLevelMain* SewersLevelMain::Current() {
  const LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  // The cast gives null when the loaded level runs some other level script, which Ask and Tell
  // both test for.
  return level != nullptr ? dynamic_cast<SewersLevelMain*>(level->levelScript) : nullptr;
}

bool SewersLevelMain::Ask(int32_t number) {
  SewersLevelMain* main = Current();
  // Starts false because a number that HandleMessage does not answer leaves it untouched.
  bool value = false;
  if (main != nullptr) main->HandleMessage(nullptr, number, &value);
  return value;
}

void SewersLevelMain::Tell(TorvaScript* sender, int32_t number) {
  if (SewersLevelMain* main = Current()) main->HandleMessage(sender, number, 0);
}
