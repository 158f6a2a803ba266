/*
 * Puts yes-or-no questions to named objects. The answer starts as no and is passed by pointer, so
 * a missing script leaves it at no.
 */
#include "levels/cryptcity/mausoleum/MausoleumNames.h"

#include "levels/common/LevelLookups.h"
#include "scene/TorvaScript.h"

namespace mausoleum {

bool AskBool(const std::string& name, TorvaScript* sender, int32_t number) {
  TorvaScript* script = level_common::TopScriptOf(name);
  bool answer = false;
  if (script != nullptr) TorvaScript::Deliver(*script, sender, number, &answer);
  return answer;
}

bool BellSolved(TorvaScript* sender) { return AskBool(kBellName, sender, kBellAskSolved); }

// The lantern's answer is an int32_t, so this cannot go through AskBool, whose argument points to
// a bool.
bool LanternLit(TorvaScript* sender) {
  TorvaScript* script = level_common::TopScriptOf(kLanternName);
  int32_t lit = 0;
  if (script != nullptr) TorvaScript::Deliver(*script, sender, kLanternAskLit, &lit);
  return lit != 0;
}

}  // namespace mausoleum
