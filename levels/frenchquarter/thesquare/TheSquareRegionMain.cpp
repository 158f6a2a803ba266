/*
 * Prepares the square when its zone script is created and decides which progress hints are spoken.
 * Visible popcorn stands for a first visit; hiding it makes later constructions skip that step.
 * The clock platform supplies both the time for doors and hands and the answer that silences the
 * hints.
 */
#include "levels/frenchquarter/thesquare/TheSquareRegionMain.h"

#include "core/HeroInterface.h"
#include "levels/frenchquarter/thesquare/ClockPlatform.h"
#include "levels/frenchquarter/thesquare/SquareShared.h"
#include "objects/Critter.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TheSquareRegionMain);

namespace {

constexpr int32_t kMessageBeretUpdate = 20;
constexpr int32_t kLastClockHint = 2;

}  // namespace

TheSquareRegionMain::TheSquareRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {
  using namespace thesquare;
  // The popcorn still out means the square was never visited: the items wait in the stores.
  const Critter* popcorn = FindCritter("Popcorn");
  if (popcorn != nullptr && !IsHidden(popcorn)) {
    for (const char* item : {"Popcorn", "money", kBeret}) SetHidden(FindCritter(item), true);
    // Sent after the beret is hidden, with the beret's own script as sender.
    if (TorvaScript* beret = TopScriptOf(kBeret)) TorvaScript::Deliver(*beret, beret, kMessageBeretUpdate, 0);
  }
  if (ClockPlatformMain* platform = FindClockPlatform()) {
    platform->UpdateStoreDoors();
    platform->UpdateHands();
  }
  if (Critter* awning = FindCritter("squareshop01awning")) awning->SetSkipAnimationWhenUnseen(0);
}

// Indices above 2, or a struck platform, return true without a voice line. Otherwise the line is
// queued, and the result is true for 0 and 1 but false for 2.
bool TheSquareRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  if (index > kLastClockHint) return true;
  int32_t struck = 0;
  if (TorvaScript* platform = thesquare::TopScriptOf("clockplatform")) {
    TorvaScript::Deliver(*platform, this, ClockPlatformMain::kMessageTouchedOnce, &struck);
  }
  if (struck != 0) return true;
  CoreServices::GetHero().QueueVoiceLine(hint.text, "");
  return index != kLastClockHint;
}
