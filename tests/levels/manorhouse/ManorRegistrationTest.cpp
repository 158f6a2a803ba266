// Every script class the manor registers, by the names the level data and the scripts ask
// for, each made once.

#include <gtest/gtest.h>

#include "scene/ScriptManager.h"

namespace {

// Asks the script manager for each class by name and creates nothing, so no scene or node is
// needed. A script is looked up by a string, so a class that is renamed or not registered still
// compiles and would otherwise fail only when something asks for it.
TEST(ManorRegistration, EveryManorClassIsRegisteredByItsName) {
  // Kept by hand: a new manor class is covered only once its name is added here. The spelling,
  // underscores included, has to match the registered name.
  const char* const names[] = {
      "ManorHouseLevelMain",     "CaptainBrusqueMain",       "CaptainsRoomRegionMain",  "DollyMain",
      "PassageEnterMain",        "PassageExitMain",          "DollGivesMissionCutscene", "DollThanksTaddoCutscene",
      "BoltroidBattleRegionMain", "EntryHatchMain",          "TrainCollideRegionMain",  "TrainSwitchAMain",
      "TrainSwitchBMain",        "TrainSwitchCMain",         "Train_AaMain",            "Train_AbMain",
      "DollyDestructionCutscene", "DollyPreludeCutscene",    "BattleBeginRegionMain",   "BulletMain",
      "DollyBossMain",           "DollySkirtMain",           "PoodleGrenadeMain",       "PoodleTargetMain",
      "FrontPorchRegionMain",    "GlowberryTangleRegionMain", "TaddoArrivalFrontPorchCutscene", "ChicoryMain",
      "TaddoGettingChewed",      "AreaLoad_TumblerRoomRegionMain", "PhonographMain",        "TaddoPlayPhonograph",
      "RecordAlbumMain",         "RecordOnPlayerMain",       "RagDollMain",              "BusyButlerMain",
      "ButlerTumblerRoomMain",   "ButlerStartRegionMain",    "ButlerResetRegionMain",    "ButlerStartTumblerRegionMain",
      "ButlerResetTumblerRegionMain", "PathHiddenMain",      "TumblerRoomRegionMain",    "FloorAMain",
      "FloorBMain",              "FloorCMain",               "SwitchAMain",              "SwitchBMain",
      "SwitchCMain",             "AreaLoadTumblerLocatorMain", "BellTrophyMain",         "BellTrophyHungMain",
      "BellCMain",               "PullCordMain",             "TaddoHangBell",            "TaddoPullCord",
      "DoorFoyerMain",           "WindowToPlayroomMain",     "HWThirdFloorBRegionMain",  "HWThirdFloorDRegionMain",
      "GhostBridgeMain",         "VexmoAppearsTumblerCutscene",
  };
  // Nothing is registered in this test, so the names must already be known to the shared manager.
  ScriptManager& scripts = ScriptManager::Instance();
  // A failed name does not stop the loop, so one run lists all that are missing.
  for (const char* name : names) EXPECT_TRUE(scripts.IsClassRegistered(name)) << name;
}

}  // namespace
