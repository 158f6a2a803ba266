/*
 * Runs a chain in which each step is started by the end of the one before. Activate reports to the
 * level script, the end of the downward animation starts the generator under its camera, timer 1
 * gives the camera back and timer 2 asks for the level change. With waits of 5 and 3 seconds, that
 * request comes about 8 seconds after the switch is down.
 */
#include "levels/carnival/houseomirrors/Switch_GeneratorMain.h"

#include "core/LevelManager.h"
#include "objects/CameraManager.h"
#include "objects/Critter.h"
#include "objects/CritterManagerInterface.h"
#include "player/Taddo.h"
#include "scene/ScriptManager.h"
#include "scene/StaticRegistration.h"

TORVA_REGISTER_SCRIPT(Switch_GeneratorMain);

Switch_GeneratorMain::Switch_GeneratorMain(TorvaSceneNode* node) : BasicWallSwitchMain(node) {
  // Pulled once for good: it stays down and fades its use pad.
  singleUse = true;
  SetDownAnimation("SwitchCarnival_down");
  resetTime = -1.0f;
}
Switch_GeneratorMain::~Switch_GeneratorMain() = default;

void Switch_GeneratorMain::Activate() {
  LevelManager* levels = LevelManager::Get();
  const CurrentLevel* level = levels != nullptr ? levels->currentLevel.get() : nullptr;
  // The report goes out at the pull itself, so it does not depend on the later animation or
  // timers.
  if (level != nullptr && level->levelScript != nullptr) {
    TorvaScript::Deliver(*level->levelScript, this, kLevelHouseSolved, 0);
  }
  BasicWallSwitchMain::Activate();
}

void Switch_GeneratorMain::OnAnimationFinished() {
  // Checked before the base's handler runs, since that may move the state on.
  if (state == kStateGoingDown) {
    SwitchToCamera("camera_generator", 0.0f, false, 0.0f);
    const Critter* generator = GetCritterManagerInterface().FindCritter("generator");
    if (TorvaScript* script = generator != nullptr ? generator->GetScript() : nullptr) {
      TorvaScript::Deliver(*script, this, kGeneratorStart, 0);
    }
    PostTimedMessage(kCelebrateTimer, kGeneratorShotSeconds, false);
  }
  BasicWallSwitchMain::OnAnimationFinished();
}

void Switch_GeneratorMain::OnTimer(int32_t id) {
  // A missing hero skips only his own part: the camera and the level change go ahead without him.
  auto* hero = dynamic_cast<Taddo*>(GetCritterManagerInterface().GetHero());
  if (id == kCelebrateTimer) {
    RestorePlayerCamera(0.0f);
    if (hero != nullptr) hero->RequestCelebrate();
    PostTimedMessage(kLeaveTimer, kCelebrateSeconds, false);
  } else if (id == kLeaveTimer) {
    // Set before the change is requested, so the entry point is already in place when the level
    // changes.
    if (hero != nullptr) hero->SetNextEntryLocator("loadFromHouseOMirrors", false);
    if (LevelManager* levels = LevelManager::Get()) {
      levels->RequestLevelChange("game:\\levels\\carnival", "landorides", true, ScriptManager::GetGameTime(), true);
    }
  }
  SwitchMain::OnTimer(id);
}
