/*
 * Sets up and takes down the world that locator tests run in. A test passes blocks to Read, which
 * parses them as one section for the locator manager, and then reaches the scripts through
 * ScriptOf. The probe, the hero and the level stand in for game objects and keep plain logs and
 * fields that a test compares or sets.
 */
#pragma once

// Locators in a running engine (the camera fixture's scene, clock and camera
// manager) with a locator manager, a music manager and a critter manager of the
// test's own, a loaded level the test names, a hero that records what the
// arrival asks of him, and a sleeping critter that counts its wake-ups.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "core/CurrentLevelSource.h"
#include "core/MusicManager.h"
#include "foundation/TextData.h"
#include "objects/CritterManager.h"
#include "objects/LevelFlythroughCamMain.h"
#include "objects/Locator.h"
#include "objects/LocatorMain.h"
#include "objects/LocatorManager.h"
#include "scene/RootNode.h"
#include "scene/StaticRegistration.h"

namespace locator_test {

// Records every message it is sent.
class LocatorTestProbe : public TorvaScript {
 public:
  explicit LocatorTestProbe(TorvaSceneNode* node) : TorvaScript(node) {}
  // Nothing is passed on to the base class, so logging is the probe's whole reaction.
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    received.push_back({sender, number, argument});
  }
  struct Received {
    TorvaScript* sender;
    int32_t number;
    MessageArgument argument;
  };
  std::vector<Received> received;
};

// A locator script of the test's: "<prefix>_loctest<digits>" names it.
class LocTestLocatorMain final : public LocatorMain {
 public:
  explicit LocTestLocatorMain(TorvaSceneNode* node) : LocatorMain(node) {
    // The key colour sets this field, with grey as the default.
    RegisterStringVariable("colour", &colour, "grey");
  }
  std::string colour;
};

class TestLevel final : public CurrentLevelSource {
 public:
  // Follows the same flag as IsShopLevel, so the two answers cannot disagree.
  std::string GetLevelPath() const override { return shop ? "game:\\levels\\zumboshop" : "game:\\levels\\bayou"; }
  std::string GetZoneName() const override { return zone; }
  bool IsShopLevel() const override { return shop; }
  std::string zone = "swamp";
  bool shop = false;
};

class ArrivalHero final : public HeroInterface {
 public:
  void QueueVoiceLine(const std::string& cue, const std::string&) override { log.push_back("voice " + cue); }
  void TakeControlForCamera() override { log.push_back("take control"); }
  void SetPendingCutscene(const std::string& name) override { log.push_back("pending cutscene '" + name + "'"); }
  void SetWalkInName(const std::string& name) override {
    walkIn = name;
    log.push_back("walk-in '" + name + "'");
  }
  // Not empty at the start, so a call with an empty name can be told from no call.
  std::string walkIn = "unset";
  std::vector<std::string> log;
};

class LocatorFixture : public camera_test::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    ScriptManager& scripts = ScriptManager::Instance();
    scripts.RegisterClass("LocTestLocatorMain", &MakeScript<LocTestLocatorMain>);
    // The critter spawned below has the type LocatorTestSleeper; its script class is that name
    // with Main added, so it must be registered before the spawn.
    scripts.RegisterClass("LocatorTestSleeperMain", &MakeScript<LocatorTestProbe>);
    // The pending music is shared between tests, so it is emptied before and after each one.
    PendingArrivalMusic().clear();
    CoreServices::SetHero(&arrivalHero);
    CoreServices::SetCurrentLevel(&level);
    critterManager = std::make_unique<CritterManager>();
    locators = std::make_unique<LocatorManager>();
    Critter* critter = critterManager->SpawnCritter("sleeper", "LocatorTestSleeper", nullptr, ModelHandle(), Vector3(),
                                                    Quaternion(), 0);
    ASSERT_NE(critter, nullptr);
    sleeper = dynamic_cast<LocatorTestProbe*>(critter->GetScript());
    ASSERT_NE(sleeper, nullptr);
  }

  void TearDown() override {
    // The locator manager goes before the base fixture is torn down, the critter manager after it.
    locators.reset();
    PendingArrivalMusic().clear();
    CoreServices::SetCurrentLevel(nullptr);
    CameraFixture::TearDown();
    critterManager.reset();
  }

  // Reads a "Locators" section of these blocks.
  void Read(const std::string& blocks) {
    const std::unique_ptr<TextData> world = TextData::CreateFromText("[Locators]{" + blocks + "}", "world");
    // A failed assertion here leaves only Read; the test that called it goes on.
    ASSERT_TRUE(world->IsLoaded());
    locators->ReadLocators(*world, nullptr);
  }

  template <class Script = LocatorMain>
  Script* ScriptOf(const std::string& name) {
    const Locator* locator = locators->FindLocator(name);
    // Null covers an unknown name, a record without a script and a script of another class.
    return locator != nullptr ? dynamic_cast<Script*>(locator->GetScript()) : nullptr;
  }

  int32_t WakeUps() const {
    int32_t count = 0;
    // Message 15 is the one counted as a wake-up; other numbers are ignored.
    for (const LocatorTestProbe::Received& r : sleeper->received) count += r.number == 15 ? 1 : 0;
    return count;
  }

  MusicManager music;
  TestLevel level;
  ArrivalHero arrivalHero;
  std::unique_ptr<CritterManager> critterManager;
  std::unique_ptr<LocatorManager> locators;
  LocatorTestProbe* sleeper = nullptr;
};

}  // namespace locator_test
