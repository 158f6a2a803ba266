/*
 * Runs the start and end of the boss fight as a chain of entry, timer and messages. OnEnter closes
 * the doors and posts a timer, OnTimer starts the boss, and HandleMessage takes the boss's
 * reports. Two flags steer it: triggered allows one start until a respawn or reset, and firstTime
 * selects the entrance with its cameras and loss of control.
 */
#include "levels/carnival/houseomirrors/EvilTaddoBeginRegionMain.h"

#include <string>

#include "core/HeroInterface.h"
#include "core/MusicManager.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "objects/LocatorManager.h"
#include "player/Taddo.h"
#include "scene/SoundManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(EvilTaddoBeginRegionMain);

namespace {

// The top script of the named critter, or null.
TorvaScript* HomBeginCritterScript(const char* name) {
  const Critter* critter = GetCritterManagerInterface().FindCritter(name);
  return critter != nullptr ? critter->GetScript() : nullptr;
}

Taddo* HomBeginHero() { return dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero()); }

void HomBeginTakeControl() {
  if (Taddo* hero = HomBeginHero()) hero->controlEnabled = false;
}

}  // namespace

EvilTaddoBeginRegionMain::EvilTaddoBeginRegionMain(TorvaSceneNode* node) : TorvaScript(node) {}
EvilTaddoBeginRegionMain::~EvilTaddoBeginRegionMain() = default;

void EvilTaddoBeginRegionMain::OnEnter(TorvaSceneNode* node) {
  if (triggered || node == nullptr || node != GetCritterManagerInterface().GetHero()) return;
  // Set before the boss is looked up, so when he is missing the region does nothing more until a
  // respawn or reset.
  triggered = true;
  Critter* boss = GetCritterManagerInterface().FindCritter("evilTaddo");
  if (boss == nullptr) return;

  Critter* doors = GetCritterManagerInterface().FindCritter("battleDoors");
  if (TorvaScript* script = doors != nullptr ? doors->GetScript() : nullptr) {
    TorvaScript::Deliver(*script, this, kDoorsClose, 0);
  }
  if (doors != nullptr) PlaySound("chm_doorsclose", SoundFlags::kNotify, doors, true, 0.0f, 0.0f);
  // Posted before the firstTime test, because repeat fights need the delayed start as well.
  PostTimedMessage(kStartTimer, kStartDelay, false);

  if (!firstTime) return;
  // The boss waits unseen at home for his entrance.
  boss->ResetToHome();
  boss->SetFlags(TorvaSceneNode::kFlagHidden, true, false);
  // The region passes itself as the argument, which gives the boss the script to send messages 21
  // and 22 to.
  if (TorvaScript* script = boss->GetScript()) TorvaScript::Deliver(*script, this, kBossController, this);
  HomBeginTakeControl();
  SwitchToCamera("camera_battle_doors", 0.0f, false, 0.0f);
}

void EvilTaddoBeginRegionMain::OnTimer(int32_t id) {
  if (id != kStartTimer) return;
  if (firstTime) {
    // Repeats the step from OnEnter, so control is off for the entrance even if something returned
    // it during the one-second wait.
    HomBeginTakeControl();
    SwitchToCamera("camera_eviltaddo_appear", 0.0f, false, 0.0f);
  }
  if (TorvaScript* boss = HomBeginCritterScript("evilTaddo")) TorvaScript::Deliver(*boss, this, kBossStart, 0);
}

void EvilTaddoBeginRegionMain::HandleMessage(TorvaScript* /*sender*/, int32_t number, MessageArgument /*argument*/) {
  switch (number) {
    case kMessageRespawn:
    case kMessageReset:
      // The next entry starts the fight again.
      triggered = false;
      break;
    case kMessageTauntEnded:
      // Only the first fight takes control and camera away, so later taunts have nothing to give
      // back. If the hero dies before this message, firstTime is still true and the next entry
      // shows the entrance again.
      if (!firstTime) break;
      firstTime = false;
      if (Taddo* hero = HomBeginHero()) hero->EnableControl();
      RestorePlayerCamera(0.0f);
      CoreServices::GetHero().QueueVoiceLine("taddo_cd_hom_03", "");
      break;
    // The triggered flag stays set here, so walking through the region again after the victory
    // doesn't close the doors.
    case kMessageBossDefeated: {
      if (TorvaScript* doors = HomBeginCritterScript("battleDoors")) {
        TorvaScript::Deliver(*doors, this, kDoorsOpenAndLock, 0);
      }
      if (TorvaScript* mirror = HomBeginCritterScript("evilTaddoMirror")) {
        TorvaScript::Deliver(*mirror, this, kMirrorOpen, 0);
      }
      if (MusicManager* music = MusicManager::Get()) {
        // The name is copied before StopAll, so PlaySong has it whatever stopping does to the
        // manager's state.
        const std::string song = music->GetZoneSong();
        music->StopAll();
        music->PlaySong(song, false);
      }
      if (LocatorManager* locators = GetLocatorManager()) {
        locators->SendMessageByPrefix("locator_loadFrom", nullptr, kLocatorsBossDefeated, 0);
      }
      break;
    }
    default:
      break;
  }
}
