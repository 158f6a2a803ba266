// The level load on a headless engine with areas built in a data folder of the
// test's own and recording stand-ins for the object framework, the UI, the
// hero and trolley travel: the order of its side effects, the entry locator
// and level-script fallbacks, the first chapter visit, the shop's second
// message, the unload, the level's common bundles across zone and level
// changes, and the hero made for a replayed chapter.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LevelTestSupport.h"
#include "ProgramTestSupport.h"
#include "core/GameMain.h"
#include "core/GameSummary.h"
#include "core/SaveDiary.h"
#include "foundation/AreaLoadTestSupport.h"
#include "foundation/Strings.h"
#include "platform/ScopedEnv.h"
#include "render/device/DisplayModes.h"
#include "render/lights/LightLists.h"
#include "scene/RegionManager.h"
#include "scene/RootNode.h"
#include "scene/RumbleCache.h"
#include "scene/ScriptManager.h"
#include "scene/ScriptRef.h"

namespace {

// Both factories make the same logging script and differ only in its tag, so a log entry that
// starts with "level" or "zone" tells which of the two scripts received the message.
TorvaScript* MakeLevelScript(TorvaSceneNode* node) { return new LoggingScript(node, "level"); }
TorvaScript* MakeZoneScript(TorvaSceneNode* node) { return new LoggingScript(node, "zone"); }

class LevelLoad : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    // Saves go below the test's own data folder, so the slots and diaries a test writes stay out
    // of any real save folder. The override is process-wide and has to be taken back in TearDown.
    SaveDiary::SetSaveRootOverride(data_.Path() + "/saves");
    ScriptManager::Instance().RegisterClass("bayouLevelMain", &MakeLevelScript);
    ScriptManager::Instance().RegisterClass("dockregionmain", &MakeZoneScript);
    WriteZone("bayou", "dock", "");
    WriteZone("bayou", "pier", "");
    // The order counts: locator_a is the first locator, which is the entry when neither the hero's
    // target nor a chapter start names one.
    objects_.locators = {"locator_a", "locator_b"};
  }
  void TearDown() override {
    LevelFixture::TearDown();
    // The save root and the chapter list live outside the fixture and outlast it. Without these
    // two resets a later test in the process would see this test's folder and chapters.
    SaveDiary::SetSaveRootOverride({});
    GameSummary::Get().Clear();
  }

  // Returns null when the load fails, which is why the tests assert on the result before they read
  // the manager's current level.
  CurrentLevel* Load(const std::string& zone) { return manager_->LoadLevel("game:\\levels\\bayou", zone, 0.0f); }

  // A rumble bundle labelled as given, at a path under "levels/".
  void WriteRumbles(const std::string& path, const std::string& label) {
    const std::filesystem::path file = data_.Path() + "/levels/" + path + "/rumbles.hot";
    std::filesystem::create_directories(file.parent_path());
    // ASSERT_TRUE leaves only this helper. If the write fails the test is marked as failed but
    // still goes on to its load.
    ASSERT_TRUE(LabelledBundle(label).WriteFile(file.string()));
  }
  // In the expected lists the level's common bundle comes first and carries a star, as in
  // "bayou*", while the zone's bundle has its bare label.
  std::vector<std::string> LentRumbles() const { return LentLabels(*engine_->GetRumbleCache()); }
};

TEST_F(LevelLoad, ZoneMessagesComeBeforeTheEntryAndTheStartMessageLast) {
  ASSERT_NE(Load("dock"), nullptr);
  const size_t critters = IndexOf("critters message 6");
  const size_t locators = IndexOf("locators message 6");
  const size_t regions = IndexOf("zone message 6");
  const size_t entry = IndexOf("locator_a activate");
  // An index inside the log proves that the entry was really logged. The chain of comparisons
  // below then bounds the three earlier indices by it, so none of those messages can be absent
  // unnoticed.
  ASSERT_LT(entry, TheLevelLog().size());
  EXPECT_LT(critters, locators);
  EXPECT_LT(locators, regions);
  EXPECT_LT(regions, entry);
  EXPECT_LT(entry, IndexOf("level message 20"));
  EXPECT_LT(IndexOf("level message 20"), IndexOf("zone message 20"));
  // Nothing of the load's own comes after the zone's start message.
  EXPECT_EQ(Entries("message").back(), "zone message 20");
  // On the way in the level script hears of the hero before the zone script does. The unload test
  // expects the reverse order for the exits.
  EXPECT_LT(IndexOf("level enter Taddo"), IndexOf("zone enter Taddo"));
}

TEST_F(LevelLoad, TheCrittersDamageTableIsHandedTheParsedDamageFile) {
  struct Case {
    const char* file;  // null: no damage file
    const char* logged;
  };
  // The table is looked up by the level's name without regard to case. A missing file and a file
  // with only [global] both count as having no section, while [BAYOU] serves the level bayou.
  const Case cases[] = {
      {nullptr, "damage bayou without its section"},
      {"[global] { [frog] { startHealth = 2; } }\n", "damage bayou without its section"},
      {"[global] { }\n[BAYOU] { [frog] { startHealth = 3; } }\n", "damage bayou"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file != nullptr ? c.file : "(none)");
    // Each case starts without the file, so the null case does not depend on its place in the
    // table. Removing a file that does not exist is no error here.
    std::filesystem::remove(data_.Path() + "/damage.tdf");
    if (c.file != nullptr) WriteData("damage.tdf", c.file);
    TheLevelLog().clear();
    ASSERT_NE(Load("dock"), nullptr);
    EXPECT_EQ(Entries("damage"), (LevelLog{c.logged}));
  }
}

TEST_F(LevelLoad, TheCamerasAreRegisteredAndTheHeroCameraIsCurrent) {
  ASSERT_NE(Load("dock"), nullptr);
  // Entries matches inside the text too, so "camera " also finds the "current camera" and "default
  // camera" entries. The trailing space keeps "clear cameras", which the unload logs, out of the
  // list.
  EXPECT_EQ(Entries("camera "), (LevelLog{"camera DEBUGCAM", "camera TADDOCAM", "current camera TADDOCAM",
                                         "default camera TADDOCAM"}));
}

TEST_F(LevelLoad, TheFirstLoadShowsTheIntroAndLaterOnesTheirOwnScreen) {
  ASSERT_NE(Load("dock"), nullptr);
  ASSERT_NE(Load("pier"), nullptr);
  // The intro takes the place of the first zone's own screen, so nothing is logged for dock. The
  // second load names its screen after the level path and zone, here "game:\\levels\\bayou/pier".
  EXPECT_EQ(Entries("screen"),
            (LevelLog{"screen intro/intro", "screen intro fade in", "screen intro fade out",
                      "screen game:\\levels\\bayou/pier", "screen pier fade in", "screen pier fade out"}));
  EXPECT_FALSE(manager_->firstLoad);
  EXPECT_EQ(manager_->loadScreen, nullptr);
}

TEST_F(LevelLoad, AnAttachedScreenIsUsedWithoutANewFadeIn) {
  // The return to the shop is used here only to hand the manager a screen it then owns. The log is
  // cleared afterwards, so the creation of the screen does not count as part of the load.
  manager_->ReturnToShopLevel(std::unique_ptr<LoadScreen>(ui_.CreateLoadScreen("", "over", false)));
  TheLevelLog().clear();
  ASSERT_NE(Load("dock"), nullptr);
  EXPECT_EQ(Entries("screen"), (LevelLog{"screen over fade out"}));
  // A load under an attached screen does not use up the first load: the flag stays set because the
  // intro was not shown.
  EXPECT_TRUE(manager_->firstLoad);
}

TEST_F(LevelLoad, TheEntryIsTheHerosTargetThenAChapterStartThenTheFirstLocator) {
  // Row one has both a target and a chapter start, and the target "b" wins with locator_b. Row two
  // has no target, so the chapter start decides. In row three "gone" matches no locator and there
  // is no chapter start, so the load falls through to locator_a instead of failing.
  const struct {
    const char* target;
    const char* chapterStart;
    const char* activated;
  } cases[] = {
      {"b", "locator_a", "locator_b activate"},
      {"", "locator_b", "locator_b activate"},
      {"gone", "", "locator_a activate"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.activated);
    hero_.GetFields().targetLocation = test.target;
    objects_.chapterStart = test.chapterStart;
    TheLevelLog().clear();
    ASSERT_NE(Load("dock"), nullptr);
    EXPECT_EQ(Entries("activate"), (LevelLog{test.activated}));
  }
}

TEST_F(LevelLoad, WithoutLocatorsTheHeroCameraStandsBehindTheStart) {
  // An empty locator list must not fail the load. No locator is activated, and the hero's camera
  // is still registered, made current and made the default.
  objects_.locators.clear();
  ASSERT_NE(Load("dock"), nullptr);
  EXPECT_TRUE(Entries("activate").empty());
  EXPECT_EQ(Entries("camera TADDOCAM"), (LevelLog{"camera TADDOCAM", "current camera TADDOCAM",
                                                  "default camera TADDOCAM"}));
}

TEST_F(LevelLoad, ALevelWithoutItsLevelMainUsesItsRegionMain) {
  WriteZone("swamp", "dock", "");
  // No swampLevelMain is registered, so the lookup of the level script has to fall back to this
  // class.
  ScriptManager::Instance().RegisterClass("swampRegionMain", &MakeLevelScript);
  ASSERT_NE(manager_->LoadLevel("game:\\levels\\swamp", "dock", 0.0f), nullptr);
  ASSERT_NE(manager_->currentLevel->levelScript, nullptr);
  // The comparison is made in lower case so that the test does not depend on the spelling under
  // which the script keeps its class name.
  EXPECT_EQ(ToLower(manager_->currentLevel->levelScript->GetClassName()), "swampregionmain");
  EXPECT_EQ(manager_->currentLevel->levelScript->GetNode(), engine_->GetSceneManager()->GetRoot());
}

// A level script with an update, a timer and a queued message of its own.
class TickingLevelScript : public TorvaScript {
 public:
  // The timer and the sound message are posted while the load is still constructing the script.
  // They wait in the queue until the scene manager updates, so the test can clear the log after
  // the load and still see both.
  explicit TickingLevelScript(TorvaSceneNode* node) : TorvaScript(node) {
    EnableUpdate();
    PostTimedMessage(7, 0.0f, false);
    PostSoundFinished("chime");
  }
  void Update() override { Log("ticking update"); }
  void OnTimer(int32_t id) override { Log("ticking timer " + std::to_string(id)); }
  void OnSoundFinished(const std::string& name) override { Log("ticking heard " + name); }
};

TEST_F(LevelLoad, TheSceneRunsTheLevelScriptAsTheRootsTopScriptUntilTheUnload) {
  WriteZone("marsh", "dock", "");
  ScriptManager::Instance().RegisterClass(
      "marshLevelMain", [](TorvaSceneNode* node) -> TorvaScript* { return new TickingLevelScript(node); });
  ASSERT_NE(manager_->LoadLevel("game:\\levels\\marsh", "dock", 0.0f), nullptr);
  TorvaScript* script = manager_->currentLevel->levelScript;
  TorvaSceneNode* root = engine_->GetSceneManager()->GetRoot();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(root->GetScript(), script);
  TheLevelLog().clear();
  // Three frames tell repeated work from one-shot work: the update runs three times, but the timer
  // with no delay and the sound message arrive once each.
  for (int frame = 0; frame < 3; ++frame) engine_->GetSceneManager()->Update();
  EXPECT_EQ(Entries("ticking update").size(), 3u);
  EXPECT_EQ(Entries("ticking timer 7").size(), 1u);
  EXPECT_EQ(Entries("ticking heard chime").size(), 1u);
  // The level script goes with the level; the root, kept by the plain script under it,
  // stays until the scene makes a new one.
  const ScriptRef ref(script);
  manager_->currentLevel.reset();
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_TRUE(root->IsAlive());
  EXPECT_NE(root->GetScript(), script);
  manager_->UnloadLevel();
  TheLevelLog().clear();
  // The scene must still be able to update after the unload, and nothing of the old script,
  // neither update nor timer nor message, may run in it.
  engine_->GetSceneManager()->Update();
  EXPECT_TRUE(Entries("ticking").empty());
}

TEST_F(LevelLoad, AZoneWithoutARegionGetsOne) {
  ASSERT_NE(Load("dock"), nullptr);
  EXPECT_NE(engine_->GetRegionManager()->FindRegion("dock"), nullptr);
}

TEST_F(LevelLoad, EnteringAChapterFirstRaisesTheSlotsHighestChapterOnce) {
  // The order of the sections is the rank of the chapters, so dock stands above pier. Starting at
  // pier, loading pier changes nothing, loading dock raises the mark to dock, and going back to
  // pier leaves it at dock: the mark never drops here.
  WriteData("chapters.tdf", "[pier] { level = bayou; }\n[dock] { level = bayou; }\n");
  ASSERT_TRUE(GameSummary::Get().Load("game:\\chapters.tdf"));
  // In a new manager the first added slot has index 0, which is why the test can read saveSlots[0]
  // while the manager works through currentSlot.
  manager_->currentSlot = manager_->AddSaveSlot();
  manager_->saveSlots[0].highestLevel = "pier";
  ASSERT_NE(Load("pier"), nullptr);
  EXPECT_EQ(manager_->saveSlots[0].highestLevel, "pier");
  ASSERT_NE(Load("dock"), nullptr);
  EXPECT_EQ(manager_->saveSlots[0].highestLevel, "dock");
  ASSERT_NE(Load("pier"), nullptr);
  EXPECT_EQ(manager_->saveSlots[0].highestLevel, "dock");
}

TEST_F(LevelLoad, ChaptersReachedWithoutAChapterListReportNothing) {
  manager_->currentSlot = manager_->AddSaveSlot();
  manager_->saveSlots[0].highestLevel = "";
  // "FINISHED" ranks above every chapter: with no chapters its count is 0.
  ASSERT_NE(Load("dock"), nullptr);
  manager_->saveSlots[0].highestLevel = "x";
  WriteZone("bayou", "FINISHED", "");
  ASSERT_NE(Load("FINISHED"), nullptr);
  EXPECT_EQ(manager_->saveSlots[0].highestLevel, "FINISHED");
}

TEST_F(LevelLoad, TheShopHearsTheZoneMessageTwice) {
  WriteZone("zumboshop", "zumboshop", "");
  ASSERT_NE(manager_->LoadShopLevel(), nullptr);
  // Both the critters and the locators get the zone message a second time in the shop, so each
  // entry is counted instead of being compared by position.
  EXPECT_EQ(Entries("critters message 6").size(), 2u);
  EXPECT_EQ(Entries("locators message 6").size(), 2u);
  EXPECT_TRUE(manager_->currentIsShop);
  EXPECT_TRUE(manager_->currentLevel->isShop);
}

TEST_F(LevelLoad, TheUnloadLeavesAnEmptySceneWithoutAHud) {
  ASSERT_NE(Load("dock"), nullptr);
  TheLevelLog().clear();
  manager_->UnloadLevel();
  EXPECT_EQ(manager_->currentLevel, nullptr);
  EXPECT_EQ(manager_->hud, nullptr);
  EXPECT_TRUE(engine_->GetSceneManager()->GetRoot()->GetChildren().empty());
  EXPECT_EQ(engine_->GetRegionManager()->GetRegionCount(), 0u);
  EXPECT_EQ(engine_->GetActiveCamera(), nullptr);
  // The scripts leave in the reverse order of their entry, zone before level, and both have left
  // before the locators are cleared.
  EXPECT_LT(IndexOf("zone exit"), IndexOf("level exit"));
  EXPECT_LT(IndexOf("level exit"), IndexOf("clear locators"));
  EXPECT_LT(IndexOf("clear critters"), IndexOf("clear cameras"));
}

TEST_F(LevelLoad, AMissingZoneFailsAfterTheUnload) {
  ASSERT_NE(Load("dock"), nullptr);
  // The old level is gone before the missing zone is noticed, so a failed load does not fall back
  // to it. The load screen stays attached, whereas a successful load ends without one.
  EXPECT_EQ(Load("nowhere"), nullptr);
  EXPECT_EQ(manager_->currentLevel, nullptr);
  EXPECT_NE(manager_->loadScreen, nullptr);
}

// A level named by a path of its own, even one that reaches the data's own
// level folder, loads nothing: a save or an exit could name any folder.
TEST_F(LevelLoad, OnlyALevelOfTheDatasLevelsLoads) {
  // All three paths lead to the existing bayou folder: a plain file-system path, one that climbs
  // out of levels and back, and one that climbs within the level. The refusal therefore comes from
  // the form of the path and not from missing files.
  const std::string levels[] = {data_.Path() + "/levels/bayou", "game:\\levels\\..\\levels\\bayou",
                                "game:\\levels\\bayou\\..\\bayou"};
  for (const std::string& level : levels) {
    EXPECT_EQ(manager_->LoadLevel(level, "dock", 0.0f), nullptr) << level;
    EXPECT_EQ(manager_->currentLevel, nullptr) << level;
  }
  // The backslash after "game:" may be left out; the path still names a level directly below
  // levels.
  EXPECT_NE(manager_->LoadLevel("game:levels\\bayou", "dock", 0.0f), nullptr);
}

TEST_F(LevelLoad, AZoneChangeKeepsTheLevelsCommonBundlesAndALevelChangeLetsThemGo) {
  WriteRumbles("bayou/Common", "bayou");
  WriteRumbles("bayou/Area_dock", "dock");
  WriteRumbles("bayou/Area_pier", "pier");
  WriteZone("swamp", "dock", "");
  ASSERT_NE(Load("dock"), nullptr);
  EXPECT_EQ(LentRumbles(), (std::vector<std::string>{"bayou*", "dock"}));
  // The address is remembered because the label alone proves little: a bundle read again from disk
  // would also be called "bayou". The common bundle is the first one in the cache.
  const BundleWrapper* common = engine_->GetRumbleCache()->GetBundles().front().bundle.Get();

  ASSERT_NE(Load("pier"), nullptr);
  EXPECT_EQ(LentRumbles(), (std::vector<std::string>{"bayou*", "pier"}));
  // Kept, not read again.
  EXPECT_EQ(engine_->GetRumbleCache()->GetBundles().front().bundle.Get(), common);
  EXPECT_EQ(engine_->GetRumbleCache()->GetFolder(), "game:\\levels\\bayou/rumbles/");

  ASSERT_NE(manager_->LoadLevel("game:\\levels\\swamp", "dock", 0.0f), nullptr);
  // Swamp has no rumble files of its own, so an empty list shows that bayou's common bundle was
  // let go as well as the zone's.
  EXPECT_TRUE(LentRumbles().empty());
}

TEST_F(LevelLoad, TheLevelPathComparesWithoutCase) {
  WriteRumbles("bayou/Common", "bayou");
  ASSERT_NE(Load("dock"), nullptr);
  ASSERT_NE(manager_->LoadLevel("game:\\LEVELS\\Bayou", "pier", 0.0f), nullptr);
  // The differently spelled path counts as the same level: its common bundle is still lent, and it
  // is listed once, not twice.
  EXPECT_EQ(LentRumbles(), (std::vector<std::string>{"bayou*"}));
}

// As the program's shutdown leaves things: no manager and no bundle kept. The next
// manager's first load is a level change whatever the last one loaded.
TEST_F(LevelLoad, ANewManagersFirstLoadReadsTheCommonBundlesAgain) {
  WriteRumbles("bayou/Common", "bayou");
  ASSERT_NE(Load("dock"), nullptr);
  LevelManager::Destroy();
  FlushAssetCaches(true);
  // The cache must be seen empty here, or the last check could pass on a bundle left over from the
  // first manager.
  ASSERT_TRUE(LentRumbles().empty());
  // The fixture's pointer went stale with Destroy. It has to be set again before Load, which goes
  // through it.
  manager_ = LevelManager::Create();
  ASSERT_NE(Load("dock"), nullptr);
  EXPECT_EQ(LentRumbles(), (std::vector<std::string>{"bayou*"}));
}

TEST_F(LevelLoad, LoadingTheRequestClearsIt) {
  manager_->RequestLevelChange("game:\\levels\\bayou", "dock", false, 3.0f, false);
  EXPECT_NE(manager_->LoadCurrentLevel(), nullptr);
  EXPECT_FALSE(manager_->changeRequested);
  // The zone can only have come from the request, since LoadCurrentLevel takes no arguments.
  EXPECT_EQ(manager_->currentLevel->areaName, "dock");
}

TEST_F(LevelLoad, TheZonesObjectsComeFromTheSaveArchive) {
  // The archive entries are named after the level and zone, "bayou_dock.tdf", and after the level
  // script, "bayouLevelMain.tdf". The hero's saved location 5 6 7 becomes the start position, and
  // the one dustmote gives one remaining cluster.
  manager_->saveDiary.StoreText("bayou_dock.tdf",
                                "[Objects]\n{\n\t[taddo]\n\t{\n\t\tLocation = 5 6 7;\n\t}\n"
                                "\t[dustmote_1]\n\t{\n\t}\n}\n");
  manager_->saveDiary.StoreText("bayouLevelMain.tdf", "mark = saved;\n");
  CurrentLevel* level = Load("dock");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->heroStartPosition, (Vector3{5, 6, 7}));
  EXPECT_EQ(level->progress.ClustersRemaining, 1);
  // Two entries are expected in this order, so the archive's variables have the last word over
  // those the script had before.
  EXPECT_EQ(Entries("level variables"), (LevelLog{"level variables -", "level variables saved"}));
}

// A finished run of the program leaves nothing that moves the data root of the
// next engine made in the process.
TEST(LevelLoadAfterARun, TheNextEngineKeepsTheDataRootItIsGiven) {
  ResetDisplayState();
  ResetLightLists();
  const std::string previousRoot = GetFileSystem().GetDataRoot();
  // The arena is sized in blocks, so 8 MiB is divided by the block size. It is declared before the
  // run and outlives both engines made below.
  ScopedBundleArena arena((8u << 20) / BundleArena::kBlockSize);
  ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
  FileTestFolder runData;
  // Two separate folders make a leftover visible: if the run still moved the root, the second
  // engine would end up with runData instead of ownData.
  FileTestFolder ownData;
  GameMainOptions options;
  options.arguments = {"taddo", "--headless", "-gamedata", runData.Path() + "/"};
  options.executablePath = runData.Path() + "/taddo";
  options.paceHeadlessFrames = false;
  // The shop's zone does not load: the run ends after its first load.
  ASSERT_TRUE(WriteDamagedZone(runData.Path(), "zumboshop", "zumboshop"));
  GameMain(options);

  GetFileSystem().SetDataRoot(ownData.Path() + "/");
  GameEngineServices services;
  EngineServices::Install(&services);
  TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  // The root is set before the engine is made and read after it, because the creation is the step
  // at which a leftover of the run could replace it.
  EXPECT_NE(TorvaEngine::Create("", false), nullptr);
  EXPECT_EQ(GetFileSystem().GetDataRoot(), ownData.Path() + "/");
  TorvaEngine::Destroy();
  // The services object is a local of this test, so the installed pointer must be cleared before
  // it goes out of scope, and only after the engine is destroyed.
  EngineServices::Install(nullptr);
  GetFileSystem().SetDataRoot(previousRoot);
  ResetLightLists();
  ResetDisplayState();
}

// The hero of a replayed chapter.
class ChapterHero : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    WriteData("damage.tdf",
              "[bayou] { [taddo] { [dock] { chapterStartLives = 150; chapterStartHealth = -5;\n"
              "  chapterMaxSkulls = 1000; chapterPowerBoomerang = 1; chapterPowerPunch = 1;\n"
              "  chapterPlayBeadHint = 1; } } }\n");
    WriteData("chapterwhammys.tdf", "[dock] { chapterwhammy = fire; chapterwhammy = ice; }\n");
    level_.levelPath = "game:\\levels\\bayou";
    level_.areaName = "Dock";
    manager_->loadKind = kLoadChapter;
    // Three lives is the hero's own value. A test that reads 3 afterwards knows that neither
    // chapter nor save touched it.
    hero_.GetFields().lives = 3;
  }
  CurrentLevel level_;
};

TEST_F(ChapterHero, AReplayedChapterSetsItsClampedValuesAndPowers) {
  const std::unique_ptr<TextData> noSave = TextData::CreateEmpty();
  ASSERT_NE(manager_->CreateHero(level_, *noSave), nullptr);
  const HeroFields& fields = hero_.GetFields();
  // The file asks for 150 lives, and the hero gets the upper limit of 99.
  EXPECT_EQ(fields.lives, 99);
  // A start health below 1 keeps his own.
  EXPECT_TRUE(Entries("health").empty());
  EXPECT_EQ(fields.movesUsed, kMoveBoomerang | kMovePunch);
  // The punch is recorded as a used move but not as a power, while the boomerang is both.
  EXPECT_EQ(fields.powers, uint32_t{kMoveBoomerang});
  // The flag is the reverse of the key: chapterPlayBeadHint = 1 asks for the hint, so it must not
  // count as played. The drown comment has no key in the file and counts as played.
  EXPECT_FALSE(fields.playedBeadHint);
  EXPECT_TRUE(fields.playedDrownComment);
  EXPECT_EQ(Entries("bead bars"), (LevelLog{"bead bars 16"}));
  // The key chapterwhammy appears twice in its section. Both values apply, in file order.
  EXPECT_EQ(Entries("power"), (LevelLog{"power fire", "power ice"}));
  EXPECT_EQ(Entries("spawn"), (LevelLog{"spawn Taddo Taddo"}));
}

TEST_F(ChapterHero, ASavedHeroWinsOverTheChapter) {
  // The load kind is still a chapter and the damage file still holds chapter values, so 4 lives
  // instead of 99 shows that the hero's section in the save decides.
  const std::unique_ptr<TextData> save = TextData::CreateFromText("[taddo] { Lives = 4; }\n", "saveData.tdf");
  ASSERT_NE(manager_->CreateHero(level_, *save), nullptr);
  EXPECT_EQ(hero_.GetFields().lives, 4);
  EXPECT_EQ(hero_.GetFields().movesUsed, 0u);
  EXPECT_TRUE(Entries("power").empty());
  EXPECT_EQ(Entries("spawn"), (LevelLog{"spawn data Taddo Taddo Taddo 4"}));
}

TEST_F(ChapterHero, OutsideAReplayNoChapterValuesApply) {
  // Only the load kind differs from the replay test; the level, area and files are the same, so
  // the kind alone switches the chapter values off.
  manager_->loadKind = kLoadRequested;
  const std::unique_ptr<TextData> noSave = TextData::CreateEmpty();
  ASSERT_NE(manager_->CreateHero(level_, *noSave), nullptr);
  EXPECT_EQ(hero_.GetFields().lives, 3);
  EXPECT_TRUE(Entries("bead bars").empty());
}

TEST_F(ChapterHero, AChapterWithoutAnAreaTakesTheLevelsSection) {
  // Replacing the file after SetUp works because it is not read before CreateHero. The inner
  // [bayou] repeats the level's name, which stands in for the empty area. The start health of 6 is
  // at least 1, so unlike -5 it is applied.
  WriteData("damage.tdf", "[bayou] { [taddo] { [bayou] { chapterStartLives = 5; chapterStartHealth = 6; } } }\n");
  level_.areaName = "";
  const std::unique_ptr<TextData> noSave = TextData::CreateEmpty();
  ASSERT_NE(manager_->CreateHero(level_, *noSave), nullptr);
  EXPECT_EQ(hero_.GetFields().lives, 5);
  EXPECT_EQ(Entries("health"), (LevelLog{"health 6/6"}));
}

}  // namespace
