/*
 * Turns entry to and exit from the region into the onion's trapped message. Both go through
 * TellOnion, which ignores nodes that are not named as onions or have no script, so the hero can
 * cross without effect.
 */
#include "levels/bayou/bogwallow/OnionTrapRegionMain.h"

#include <string_view>

#include "foundation/Strings.h"
#include "levels/bayou/bogwallow/OnionMain.h"
#include "scene/StaticRegistration.h"
#include "scene/TorvaSceneNode.h"

TORVA_REGISTER_SCRIPT(OnionTrapRegionMain);

OnionTrapRegionMain::OnionTrapRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}

OnionTrapRegionMain::~OnionTrapRegionMain() = default;

bool OnionTrapRegionMain::IsOnion(const TorvaSceneNode* node) {
  constexpr std::string_view kPrefix = "onion";
  // The prefix is compared in lower case: Onion07 and ONION match, onio is too short.
  if (node == nullptr || node->GetName().size() < kPrefix.size()) return false;
  return ToLower(node->GetName().substr(0, kPrefix.size())) == kPrefix;
}

void OnionTrapRegionMain::TellOnion(TorvaSceneNode* node, bool inside) {
  if (!IsOnion(node)) return;
  if (TorvaScript* script = node->GetScript()) {
    script->HandleMessage(this, OnionMain::kMessageSetTrapped, inside ? 1 : 0);
  }
}

void OnionTrapRegionMain::OnEnter(TorvaSceneNode* node) { TellOnion(node, true); }

void OnionTrapRegionMain::OnExit(TorvaSceneNode* node) { TellOnion(node, false); }
