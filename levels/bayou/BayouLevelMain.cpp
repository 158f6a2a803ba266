/*
 * Holds the bayou's story progress as booleans that other scripts set and ask by message number.
 * An ingredient goes through SetFound, which also raises the pending delivery that Jimmy's script
 * reads and clears. The flags pass in and out of saved text through LoadVariables and
 * SaveVariables, which must agree on the key names.
 */
#include "levels/bayou/BayouLevelMain.h"

#include "foundation/TextData.h"
#include "foundation/Strings.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BayouLevelMain);

BayouLevelMain::BayouLevelMain(TorvaSceneNode* node) : LevelScript(node, false) {}

// Once Jimmy has heard of the onion, a repeated kOnionFound returns early and leaves
// pendingDelivery false.
void BayouLevelMain::SetFound(bool& found) {
  // A second find of the same ingredient is nothing new to deliver.
  if (found) return;
  found = true;
  pendingDelivery = true;
}

void BayouLevelMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  // Queries answer one byte, never a wider word through the argument.
  const auto answer = [&argument](bool value) {
    // An argument of another type is left untouched, so the asker keeps its initial value.
    if (argument.PointsTo<bool>()) argument.WriteBool(value);
  };
  switch (number) {
    case kOnionFound: SetFound(onionFound); return;
    case kAskOnionFound: answer(onionFound); return;
    case kSausageFound: SetFound(sausageFound); return;
    case kAskSausageFound: answer(sausageFound); return;
    case kCrawdadFound: SetFound(crawdadFound); return;
    case kAskCrawdadFound: answer(crawdadFound); return;
    case kDeliveryHeard: pendingDelivery = false; return;
    case kAskPendingDelivery: answer(pendingDelivery); return;
    case kRaceWon: raceWon = true; return;
    case kAskRaceWon: answer(raceWon); return;
    default: LevelScript::HandleMessage(sender, number, argument); return;
  }
}

// A key absent from the section reads as false, meaning not yet done.
void BayouLevelMain::LoadVariables(const TextData& section) {
  LevelScript::LoadVariables(section);
  onionFound = section.GetBool("onionfound", false);
  sausageFound = section.GetBool("sausagefound", false);
  crawdadFound = section.GetBool("crawdadfound", false);
  pendingDelivery = section.GetBool("pendingDelivery", false);
  raceWon = section.GetBool("racewon", false);
}

std::string BayouLevelMain::SaveVariables() {
  return LevelScript::SaveVariables() + FormatString("\t\tonionfound = %d;\n", onionFound ? 1 : 0) +
         FormatString("\t\tsausagefound = %d;\n", sausageFound ? 1 : 0) +
         FormatString("\t\tcrawdadfound = %d;\n", crawdadFound ? 1 : 0) +
         FormatString("\t\tpendingDelivery = %d;\n", pendingDelivery ? 1 : 0) +
         FormatString("\t\tracewon = %d;\n", raceWon ? 1 : 0);
}
