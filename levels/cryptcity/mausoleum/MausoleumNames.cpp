#include "levels/cryptcity/mausoleum/MausoleumNames.h"

#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "scene/TorvaScript.h"

namespace mausoleum {

Critter* FindCritter(const std::string& name) { return GetCritterManagerInterface().FindCritter(name); }

TorvaScript* FindScript(const std::string& name) {
  Critter* critter = FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

bool AskBool(const std::string& name, TorvaScript* sender, int32_t number) {
  TorvaScript* script = FindScript(name);
  bool answer = false;
  if (script != nullptr) TorvaScript::Deliver(*script, sender, number, &answer);
  return answer;
}

bool BellSolved(TorvaScript* sender) { return AskBool(kBellName, sender, kBellAskSolved); }

bool LanternLit(TorvaScript* sender) {
  TorvaScript* script = FindScript(kLanternName);
  int32_t lit = 0;
  if (script != nullptr) TorvaScript::Deliver(*script, sender, kLanternAskLit, &lit);
  return lit != 0;
}

}  // namespace mausoleum
