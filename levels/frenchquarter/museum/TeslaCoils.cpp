/*
 * Drives both coils as doors that answer numbered messages. The shared base removes the blow-up
 * critters on message 6 and passes messages on to BasicDoorMain; each coil then adds its own cue
 * or model change. Firing the lower coil opens the door whose name arrived earlier with
 * kMessageLink, then starts the cutscene and reports the achievement event.
 */
#include "levels/frenchquarter/museum/TeslaCoils.h"

#include "core/AchievementsManager.h"
#include "levels/frenchquarter/museum/MuseumRegionMain.h"
#include "levels/frenchquarter/museum/MuseumShared.h"
#include "objects/CarriedObject.h"
#include "objects/Critter.h"
#include "objects/CritterManager.h"
#include "player/Taddo.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(TeslaCoilLowerMain);
TORVA_REGISTER_SCRIPT(TeslaCoilUpperMain);

TeslaCoilPartMain::TeslaCoilPartMain(TorvaSceneNode* node) : BasicDoorMain(node) { BasicDoorMain::SetState(kStateClosed); }

void TeslaCoilPartMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  if (number == 6) {
    if (CritterManager* critters = GetCritterManager()) {
      critters->RemoveCritter("teslaCoilBlowUp");
      critters->RemoveCritter("teslaCoilDestroyed");
    }
  }
  BasicDoorMain::HandleMessage(sender, number, argument);
}

TeslaCoilLowerMain::TeslaCoilLowerMain(TorvaSceneNode* node) : TeslaCoilPartMain(node) {
  openClip = museum::Clip("TeslaCoilLower_turnOn");
  if (Critter* coil = GetCritter()) coil->SetRadius(kRadius);
}

// The count must be exactly 3, and the hero must be carrying an object named kHatName. A missing
// region, hero or carried object gives false.
bool TeslaCoilLowerMain::IsActivatable() {
  const MuseumRegionMain* zone = MuseumRegionMain::Instance;
  const Taddo* hero = museum::Hero();
  const CarriedObject* carried = hero != nullptr ? hero->carriedObject.Get() : nullptr;
  return zone != nullptr && zone->switchesThrown == 3 && carried != nullptr && carried->GetName() == kHatName;
}

void TeslaCoilLowerMain::Activate() {
  // Tested again here, so a direct call cannot fire the coil before its conditions hold.
  if (!IsActivatable()) return;
  BasicDoorMain::Activate();
  DisableUpdate();
  // With no link received the name is empty and no other door is told to open.
  if (!linkedName.empty()) museum::SendTo(linkedName, this, kMessageOpen);
  GetManager().CreateScript("TaddoBeatsDinoCutscene", nullptr);
  if (auto achievements = AchievementsManager::GetInstance()) achievements->OnGameEvent(kAchievementEvent, 1);
}

void TeslaCoilLowerMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TeslaCoilPartMain::HandleMessage(sender, number, argument);
  switch (number) {
    case 6:
      TeslaCoilPartMain::HandleMessage(sender, number, argument);
      // Comes after the base handling, so while the boss lives the coil ends up closed whatever
      // state that handling left.
      if (museum::BossAlive()) SetState(kStateClosed);
      return;
    case kMessageLink:
      // Keeps the sender's name and not its pointer, so nothing dangles if that node goes away. A
      // later link replaces an earlier one.
      if (sender != nullptr && sender->GetNode() != nullptr) linkedName = sender->GetNode()->GetName();
      return;
    case kMessageOpen:
      museum::PlayCue("qch_pad", GetNode());
      return;
    default:
      return;
  }
}

TeslaCoilUpperMain::TeslaCoilUpperMain(TorvaSceneNode* node) : TeslaCoilPartMain(node) {
  openClip = museum::Clip("TeslaCoilUpper_extend");
  RegisterStringVariable("model", &modelName, kBaseModel);
}

void TeslaCoilUpperMain::HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) {
  TeslaCoilPartMain::HandleMessage(sender, number, argument);
  switch (number) {
    case 6:
      TeslaCoilPartMain::HandleMessage(sender, number, argument);
      if (museum::BossAlive()) SetState(kStateClosed);
      return;
    case kMessageOpen:
      museum::PlayCue("qch_tesla", GetNode());
      return;
    case kMessageWreck:
      // LoadVariables chooses the model from this registered name, so the name has to change along
      // with the model shown.
      modelName = kWreckedModel;
      museum::SetModelByName(GetNode(), modelName);
      return;
    default:
      return;
  }
}

void TeslaCoilUpperMain::LoadVariables(const TextData& section) {
  BasicDoorMain::LoadVariables(section);
  // The name comes from saved data: only the coil's own two models are taken.
  if (modelName != kBaseModel && modelName != kWreckedModel) modelName = kBaseModel;
  museum::SetModelByName(GetNode(), modelName);
}
