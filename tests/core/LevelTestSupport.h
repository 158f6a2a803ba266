#pragma once

// Recording stand-ins for what the level manager reaches through its seams
// (the object framework, locators, the UI, the hero, trolley travel), all
// writing into one log, and a fixture that runs a headless engine with a data
// folder of its own and installs them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FrameworkInterface.h"
#include "core/GameEngineServices.h"
#include "core/GameUiInterface.h"
#include "core/HeroInterface.h"
#include "core/LevelFramework.h"
#include "core/LevelManager.h"
#include "core/TravelInterface.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/CommandLine.h"
#include "foundation/FileSystem.h"
#include "foundation/TextData.h"
#include "platform/FileTestFolder.h"
#include "render/device/LoadScreen.h"
#include "render/device/TorvaRenderer.h"
#include "render/world/WorldAreaLoadServices.h"
#include "render/world/WorldSettings.h"
#include "scene/AreaLoading.h"
#include "scene/EngineServices.h"
#include "scene/SceneManager.h"
#include "scene/TorvaEngine.h"
#include "scene/TorvaScript.h"
#include "scene/TorvaSceneNode.h"
#include "tools/worldbuild/WorldBuilder.h"

using LevelLog = std::vector<std::string>;

// The one log of the stand-ins and of the logging scripts.
inline LevelLog& TheLevelLog() {
  // The function is inline, so all source files that include this header share one object. It
  // lives until the program ends, and entries carry over from test to test until
  // LevelFixture::SetUp clears them.
  static LevelLog log;
  return log;
}
inline void Log(const std::string& text) { TheLevelLog().push_back(text); }

// A script that logs the calls the level load makes, as "<tag> <what>".
class LoggingScript : public TorvaScript {
 public:
  LoggingScript(TorvaSceneNode* node, std::string tag) : TorvaScript(node), tag_(std::move(tag)) {}
  void Activate() override { Log(tag_ + " activate"); }
  void OnEnter(TorvaSceneNode* node) override { Log(tag_ + " enter " + (node != nullptr ? node->GetName() : "-")); }
  void OnExit(TorvaSceneNode*) override { Log(tag_ + " exit"); }
  void HandleMessage(TorvaScript*, int32_t number, MessageArgument) override {
    Log(tag_ + " message " + std::to_string(number));
  }
  void LoadVariables(const TextData& section) override {
    // Of the section only the value of "mark" is logged, or "-" without one, so a test tells
    // sections apart by giving each its own mark.
    Log(tag_ + " variables " + section.GetString("mark", "-"));
  }

 private:
  std::string tag_;
};

// Critters are plain nodes under the scene root; locators come from a list.
class RecordingObjects final : public FrameworkInterface, public FrameworkLocators, public LevelFramework {
 public:
  // The previous members are initialised before this body runs, so they hold the services that
  // were installed until now.
  RecordingObjects() {
    CoreServices::SetFramework(this);
    CoreServices::SetLocators(this);
    CoreServices::SetLevelFramework(this);
  }
  // The game's own services go back: later tests in the program unload through them.
  ~RecordingObjects() override {
    // A service is put back only while this object is still the one installed; a later replacement
    // is left in place.
    if (&CoreServices::GetFramework() == this) CoreServices::SetFramework(previousFramework_);
    if (&CoreServices::GetLocators() == this) CoreServices::SetLocators(previousLocators_);
    if (&CoreServices::GetLevelFramework() == this) CoreServices::SetLevelFramework(previousLevelFramework_);
  }

  TorvaSceneNode* SpawnCritterFromData(const std::string& name, const std::string& type, const char* typeOverride,
                                       const ModelHandle&, const TextData& block) override {
    Log("spawn data " + name + " " + type + " " + (typeOverride != nullptr ? typeOverride : "-") + " " +
        block.GetString("Lives", "-"));
    return MakeNode(name);
  }
  TorvaSceneNode* SpawnCritter(const std::string& name, const std::string& type, const char*, const ModelHandle&,
                               const Vector3&, const Quaternion&, int32_t) override {
    Log("spawn " + name + " " + type);
    return MakeNode(name);
  }
  void BroadcastCritterMessage(TorvaScript*, int32_t number, MessageArgument) override {
    Log("critters message " + std::to_string(number));
  }
  void SendCritterMessageByPrefix(const std::string& prefix, TorvaScript*, int32_t number,
                                  MessageArgument) override {
    Log("critters " + prefix + " message " + std::to_string(number));
  }
  void ClearCritters() override { Log("clear critters"); }
  void LoadDamageTable(const std::string& level, const TextData& damageFile) override {
    Log("damage " + level + (damageFile.FindSection(level, true) != nullptr ? "" : " without its section"));
  }

  void ReadLocators(const TextData&, LoadScreen*) override { Log("read locators"); }
  void LoadLocatorScripts(const TextData&) override { Log("locator scripts"); }
  void BroadcastLocatorMessage(TorvaScript*, int32_t number, MessageArgument) override {
    Log("locators message " + std::to_string(number));
  }
  void ClearLocators() override { Log("clear locators"); }

  bool FindLocator(const std::string& name, LocatorPlace& place) override { return Find(name, place); }
  bool FindChapterStartLocator(LocatorPlace& place) override { return Find(chapterStart, place); }
  bool LocatorAt(size_t index, LocatorPlace& place) override {
    // The index is checked first, so the list is not read past its end; an index beyond it just
    // returns false.
    return index < locators.size() && Find(locators[index], place);
  }

  void AddDebugCamera() override { Log("camera DEBUGCAM"); }
  TorvaSceneNode* AddAnimCamera(const std::string& name, const Vector3&, const Quaternion&, const Vector3&,
                                float fov, bool animated) override {
    // std::to_string writes a float with six decimals, so a field of view of 45 is logged as "fov
    // 45.000000".
    Log("camera " + name + " fov " + std::to_string(fov) + (animated ? " animated" : ""));
    return MakeNode(name);
  }
  bool AddPlainCamera(const std::string& name, const Vector3& position, const Quaternion&) override {
    Log("camera " + name);
    // The log entry leaves the position out; it is kept here, and the last plain camera added
    // wins.
    cameraPosition = position;
    return true;
  }
  void SetCurrentCamera(const std::string& name, float) override { Log("current camera " + name); }
  void SetDefaultCamera(const std::string& name) override { Log("default camera " + name); }
  void ClearCameras() override { Log("clear cameras"); }

  // Locator names in name order; each has a node with a logging script.
  std::vector<std::string> locators;
  // The name has to be in locators as well. Left empty, it is refused by Find and the level has no
  // chapter start.
  std::string chapterStart;
  Vector3 cameraPosition;

 private:
  FrameworkInterface* previousFramework_ = &CoreServices::GetFramework();
  FrameworkLocators* previousLocators_ = &CoreServices::GetLocators();
  LevelFramework* previousLevelFramework_ = &CoreServices::GetLevelFramework();
  TorvaSceneNode* MakeNode(const std::string& name) {
    auto* node = new TorvaSceneNode(TorvaSceneNode::kKindPlain);
    node->SetName(name);
    // Null without an engine or without its scene manager; the node is then returned without being
    // added to a scene.
    if (SceneManager* scene = TorvaEngine::Instance() != nullptr ? TorvaEngine::Instance()->GetSceneManager() : nullptr) {
      scene->AddNode(node, 0);
    }
    return node;
  }
  // An empty or unlisted name returns false and leaves the place untouched. Otherwise each call
  // makes a new node and script, so finding one name twice gives two scripts that log under the
  // same tag.
  bool Find(const std::string& name, LocatorPlace& place) {
    if (name.empty()) return false;
    bool listed = false;
    for (const std::string& locator : locators) listed = listed || locator == name;
    if (!listed) return false;
    TorvaSceneNode* node = MakeNode(name);
    auto* script = new LoggingScript(node, name);
    node->AttachScript(script);
    place.location = Vector3{1.0f, 2.0f, 3.0f};
    place.script = ScriptRef(script);
    return true;
  }
};

// A load screen that logs its fades. A screen handed to the fade-out is kept
// here, since no load-screen layer runs to delete it.
class LoggingLoadScreen final : public LoadScreen {
 public:
  explicit LoggingLoadScreen(std::string name) : name_(std::move(name)) {}
  ~LoggingLoadScreen() override { Log("screen " + name_ + " deleted"); }
  void Finish() override {}
  void Draw(float) override {}
  void RenderFrame(bool fadeIn, float) override;

 private:
  std::string name_;
};

class RecordingUi final : public GameUiInterface {
 public:
  RecordingUi() { CoreServices::SetGameUi(this); }
  ~RecordingUi() override {
    if (&CoreServices::GetGameUi() == this) CoreServices::SetGameUi(previous_);
  }
  LoadScreen* CreateLoadScreen(const std::string& levelPath, const std::string& areaName, bool saving) override {
    // This entry has path and area, but the screen itself is named after the area alone: for an
    // area "Attic" the later entries read "screen Attic fade in".
    Log("screen " + levelPath + "/" + areaName + (saving ? " saving" : ""));
    return new LoggingLoadScreen(areaName);
  }
  void FreeCreditsText() override { Log("free credits"); }

  std::vector<std::unique_ptr<LoadScreen>> fadedOut;

 private:
  GameUiInterface* previous_ = &CoreServices::GetGameUi();
};

// Returns a reference to the pointer so that the fixture can set it. LevelFixture sets it in SetUp
// and clears it in TearDown; while it is null, a fade-out keeps no screen.
inline RecordingUi*& TheUi() {
  static RecordingUi* ui = nullptr;
  return ui;
}

inline void LoggingLoadScreen::RenderFrame(bool fadeIn, float) {
  Log(std::string("screen ") + name_ + (fadeIn ? " fade in" : " fade out"));
  // The list takes ownership of the screen here and deletes it when cleared. The caller must not
  // delete it afterwards or fade it out a second time, as it would then be deleted twice.
  if (!fadeIn && TheUi() != nullptr) TheUi()->fadedOut.emplace_back(this);
}

class RecordingHero final : public HeroInterface {
 public:
  RecordingHero() { CoreServices::SetHero(this); }
  ~RecordingHero() override {
    if (&CoreServices::GetHero() == this) CoreServices::SetHero(previous_);
  }
  void QueueVoiceLine(const std::string&, const std::string&) override {}
  void AddPower(const std::string& name, int32_t) override { Log("power " + name); }
  void SetBeadBarCount(int32_t bars) override { Log("bead bars " + std::to_string(bars)); }
  void SetHealth(int32_t health, int32_t maxHealth) override {
    Log("health " + std::to_string(health) + "/" + std::to_string(maxHealth));
  }
  void LoadProperties(const TextData& section) override {
    // The present count is the default, so a section without "Lives" changes nothing.
    GetFields().lives = section.GetInt("Lives", GetFields().lives);
  }

 private:
  HeroInterface* previous_ = &CoreServices::GetHero();
};

class RecordingTravel final : public TravelInterface {
 public:
  RecordingTravel() { CoreServices::SetTravel(this); }
  ~RecordingTravel() override {
    if (&CoreServices::GetTravel() == this) CoreServices::SetTravel(previous_);
  }
  void ClearStops() override { Log("clear stops"); }
  void LoadSaveSection(const TextData&) override { Log("trolleys loaded"); }

 private:
  TravelInterface* previous_ = &CoreServices::GetTravel();
};

// A headless engine as the program makes it, the data root on a fresh folder,
// a level manager and the recording stand-ins.
class LevelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLevelLog().clear();
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
    EngineServices::Install(&services_);
    // Another test's "-gamedata" would move the data root off this test's folder.
    TorvaEngine::SetCommandLine(CommandLine(std::string_view{}));
    engine_ = TorvaEngine::Create("", false);
    // A failure leaves SetUp before the level manager is made. GoogleTest then skips the test body
    // but still runs TearDown, which restores the data root.
    ASSERT_NE(engine_, nullptr);
    AreaLoadServices::Install(&areaServices_);
    TheUi() = &ui_;
    manager_ = LevelManager::Create();
  }
  void TearDown() override {
    LevelManager::Destroy();
    TheUi() = nullptr;
    // Deletes the kept screens while the engine still exists; left to the destructor of ui_, they
    // would outlive it.
    ui_.fadedOut.clear();
    FlushAssetCaches(true);
    ReleaseWorldConfigLights();
    TorvaEngine::Destroy();
    AreaLoadServices::Install(nullptr);
    EngineServices::Install(nullptr);
    GetFileSystem().SetDataRoot(previousRoot_);
  }

  // A one-room area "levels/<level>/Area_<zone>" whose index carries the extra sections.
  void WriteZone(const std::string& level, const std::string& zone, const std::string& sections) {
    WorldDescription world;
    world.name = zone;
    world.materials[0] = "";
    WorldZoneDescription room;
    room.number = 1;
    room.nodeName = "Room";
    room.quads = {{{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}, 0}};
    world.zones = {room};
    world.hasLights = false;
    world.extraIndexText = sections;
    // ASSERT_TRUE leaves only this helper, so after a failed write the calling test goes on unless
    // it checks for the failure itself.
    ASSERT_TRUE(WorldBuilder::WriteArea(world, data_.Path() + "/levels/" + level, ""));
  }
  void WriteData(const std::string& name, const std::string& text) { data_.Write(name, text); }

  // The log entries that contain the text, in order.
  static std::vector<std::string> Entries(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& entry : TheLevelLog()) {
      // Matches a part of an entry, so "message 2" also finds "message 21", and an empty text
      // finds the whole log.
      if (entry.find(text) != std::string::npos) found.push_back(entry);
    }
    return found;
  }
  // Where the entry first appears in the log; the log's size when it never does.
  static size_t IndexOf(const std::string& entry) {
    // Only a whole entry counts. Take care when comparing two positions: in a log of 3 entries,
    // one found at 0 and one missing give 0 and 3, which looks like the right order, so the second
    // entry's presence needs its own check.
    const LevelLog& log = TheLevelLog();
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i] == entry) return i;
    }
    return log.size();
  }

  ScopedBundleArena arena_{(8u << 20) / BundleArena::kBlockSize};
  FileTestFolder data_;
  GameEngineServices services_;
  WorldAreaLoadServices areaServices_;
  RecordingObjects objects_;
  RecordingUi ui_;
  RecordingHero hero_;
  RecordingTravel travel_;
  TorvaEngine* engine_ = nullptr;
  LevelManager* manager_ = nullptr;

 private:
  std::string previousRoot_;
};
