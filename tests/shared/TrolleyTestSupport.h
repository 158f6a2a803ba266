#pragma once

// Trolley travel on a hero's world: the real hero (the critter manager's) with his main
// script, a level manager in a level and area of the test's choosing, a user interface
// that records the map-screen calls, and the trolley registry emptied before and after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "objects/CritterMain.h"
#include "player/HeroTestSupport.h"
#include "shared/TrolleyRegistry.h"

namespace trolley_test {

// "CreateTrolleyScreen", "SetHudOverrideNode 1" (0 when cleared), and the on-screen texts
// by key.
class RecordingTrolleyUi final : public GameUiInterface {
 public:
  TorvaSceneNode* CreateTrolleyScreen() override {
    calls.push_back("CreateTrolleyScreen");
    return nullptr;
  }
  void SetHudOverrideNode(TorvaSceneNode* node) override {
    calls.push_back(node != nullptr ? "SetHudOverrideNode 1" : "SetHudOverrideNode 0");
  }
  void AddOnScreenText(const std::string& key, int32_t) override { calls.push_back("AddOnScreenText " + key); }
  void ClearOnScreenText(bool) override { calls.push_back("ClearOnScreenText"); }
  std::vector<std::string> calls;
};

// Every message its critter gets, as "<number>".
class LoggingScript final : public CritterMain {
 public:
  LoggingScript(TorvaSceneNode* node, std::vector<std::string>& log) : CritterMain(node), log_(log) {}
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override { log_.push_back(std::to_string(number)); }

 private:
  std::vector<std::string>& log_;
};

class TrolleyFixture : public hero_test::HeroMainFixture {
 protected:
  void SetUp() override {
    HeroMainFixture::SetUp();
    manager.SetHero(hero);
    CoreServices::SetGameUi(&trolleyUi);
    registry().ClearStops();
    EnterLevel("game:\\levels\\frenchQuarter", "courtyard");
  }
  void TearDown() override {
    registry().ClearStops();
    CoreServices::SetGameUi(nullptr);
    manager.SetHero(nullptr);
    HeroMainFixture::TearDown();
  }

  static TrolleyRegistry& registry() { return TrolleyRegistry::Get(); }

  void EnterLevel(const std::string& path, const std::string& area) {
    levels->currentLevel->levelPath = path;
    levels->currentLevel->areaName = area;
  }

  // A critter whose script logs its messages.
  Critter* Logged(const std::string& name) {
    Critter* critter = Spawn(name, "plain", Vector3(5.0f, 0.0f, 5.0f));
    critter->AttachScript(new LoggingScript(critter, log));
    return critter;
  }

  RecordingTrolleyUi trolleyUi;
  std::vector<std::string> log;
};

}  // namespace trolley_test
