#include "levels/frenchquarter/docks/BigPigRegionMain.h"

#include "core/CutsceneMusic.h"
#include "core/HeroInterface.h"
#include "foundation/Strings.h"
#include "levels/frenchquarter/docks/DocksShared.h"
#include "objects/CarriedObject.h"
#include "objects/CritterManager.h"
#include "objects/Locator.h"
#include "player/Taddo.h"
#include "player/TaddoCutScene.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(BigPigRegionMain);
TORVA_REGISTER_SCRIPT(NocymbaldropRegionMain);
TORVA_REGISTER_SCRIPT(bigPigExitDoorsMain);
TORVA_REGISTER_SCRIPT(RewardBigPigMain);

namespace {

// Zone 0 in the prefix calls: every zone.
constexpr int32_t kDocksAllZones = 0;

bool DocksHeroCarriesCymbals() {
  const Taddo* hero = docks::Hero();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  return carried != nullptr && ToLower(carried->GetName()) == docks::kCymbals;
}

}  // namespace

BigPigRegionMain::BigPigRegionMain(TorvaSceneNode* node) : LevelScript(node, true) {}

void BigPigRegionMain::OnEnter(TorvaSceneNode* node) {
  if (IsEntered()) return;
  LevelScript::OnEnter(node);
  if (CritterManager* critters = GetCritterManager()) {
    critters->StartScriptsByPrefix(docks::kRope, kDocksAllZones);
    critters->SetPausedByPrefix("Big", false, kDocksAllZones);
    critters->SetPausedByPrefix(docks::kRope, false, kDocksAllZones);
  }
  PlayCutsceneMusic("vexmoPigCutscene", false);
}

bool BigPigRegionMain::ShowProgressHint(int32_t index, const ProgressHint& hint) {
  if (docks::FindCritter(docks::kPig) == nullptr) return true;
  switch (index) {
    case 0:
      if (!DocksHeroCarriesCymbals()) CoreServices::GetHero().QueueVoiceLine(hint.text, "");
      return true;
    case 1:
      if (DocksHeroCarriesCymbals()) return true;
      CoreServices::GetHero().QueueVoiceLine(hint.text, "");
      return false;
    case 2:
      CoreServices::GetHero().QueueVoiceLine(hint.text, "");
      return false;
    default:
      return true;
  }
}

void NocymbaldropRegionMain::OnEnter(TorvaSceneNode* node) {
  if (node == nullptr || ToLower(node->GetName()) != docks::kCymbals) return;
  if (const Locator* spot = docks::FindLocator(docks::kNoDropLocator)) node->SetWorldPosition(spot->location);
}

bigPigExitDoorsMain::bigPigExitDoorsMain(TorvaSceneNode* node) : BasicDoorMain(node) {
  openClip = FindHeroClip(kOpenClip);
}
