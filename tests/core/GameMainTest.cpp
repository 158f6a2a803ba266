// The main routine headless on data folders of its own: the order of start-up and
// shutdown, the data root, what ends the level loop, and the tuning variables written back
// after each level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramTestSupport.h"
#include "core/GameMain.h"
#include "core/GameUiInterface.h"
#include "core/LevelManager.h"
#include "foundation/BundleTestSupport.h"
#include "foundation/FileSystem.h"
#include "foundation/bundles/BundleArena.h"
#include "platform/Directory.h"
#include "platform/FileTestFolder.h"
#include "platform/GpuDevice.h"
#include "platform/ScopedEnv.h"
#include "render/device/DisplayModes.h"
#include "render/device/TorvaRenderer.h"
#include "render/lights/LightLists.h"
#include "scene/TorvaEngine.h"

namespace {

using Steps = std::vector<std::string>;

const Steps kStartUp = {
    "SetDataRoot",         "EnumerateDisplayModes", "TaddoGameOptions::Load", "CommandLine",
    "Globals::LoadFile",   "GameSummary::Load",     "CreateCameraManager",    "LevelManager::Create",
    "StartWorkQueue",      "TorvaEngine::Create",   "GetBundleArena",         "SoundManager::Init",
    "MusicManager::Init",  "CreateCutsceneMusicStreamer", "ReturnToShopLevel",  "RegisterRenderLayers",
    "AchievementsManager::Init", "LoadStrings",
};
const Steps kShutdown = {
    "TaddoGameOptions::Unsubscribe", "DestroyCutsceneMusicStreamer", "LevelManager::Destroy", "DestroyCameraManager", "MusicManager::StopAll",
    "SoundManager::Shutdown",        "DestroyBundleArena",    "TorvaEngine::Destroy",
};

Steps Join(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What the frames drew on the UI and HUD layers.
struct LayerCounts {
  int uiDraws = 0;
  int hudRenders = 0;
};

// A GameUI that says when it goes, counts its drawing and runs a hook each update.
class TracedUi final : public GameUIBase {
 public:
  TracedUi(Steps& steps, LayerCounts& counts, std::function<void()>& onUpdate)
      : steps_(steps), counts_(counts), onUpdate_(onUpdate) {}
  ~TracedUi() override { steps_.push_back("GameUI deleted"); }
  void Update() override {
    if (onUpdate_) onUpdate_();
  }
  void Draw() override { ++counts_.uiDraws; }

 private:
  Steps& steps_;
  LayerCounts& counts_;
  std::function<void()>& onUpdate_;
};

class CountedHud final : public HUDUIBase {
 public:
  explicit CountedHud(LayerCounts& counts) : counts_(counts) {}
  void Render() override { ++counts_.hudRenders; }

 private:
  LayerCounts& counts_;
};

class TracedUiInterface final : public GameUiInterface {
 public:
  explicit TracedUiInterface(Steps& steps) : steps_(steps) {}
  std::unique_ptr<GameUIBase> CreateGameUI() override { return std::make_unique<TracedUi>(steps_, counts, onUpdate); }
  std::unique_ptr<HUDUIBase> CreateHud() override { return std::make_unique<CountedHud>(counts); }
  std::function<void()> onUpdate;
  LayerCounts counts;

 private:
  Steps& steps_;
};

class GameMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDisplayState();
    ResetLightLists();
    previousRoot_ = GetFileSystem().GetDataRoot();
    CoreServices::SetGameUi(&ui_);
  }
  void TearDown() override {
    CoreServices::SetGameUi(nullptr);
    ResetLightLists();
    GetFileSystem().SetDataRoot(previousRoot_);
    ResetDisplayState();
    TorvaRenderer::SetBackend(platform::GpuBackend::Headless);
  }

  GameMainOptions Options(std::vector<std::string> extra = {}) {
    GameMainOptions options;
    options.arguments = {"taddo", "--headless", "-gamedata", data_.Path() + "/"};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.executablePath = exeFolder_ / "taddo";
    options.paceHeadlessFrames = false;
    options.trace = [this](std::string_view step) { steps_.emplace_back(step); };
    return options;
  }

  ScopedBundleArena arena_{(8u << 20) / BundleArena::kBlockSize};
  ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  FileTestFolder data_;
  FileTestFolder exeFolder_;
  Steps steps_;
  TracedUiInterface ui_{steps_};

 private:
  std::string previousRoot_;
};

// A shop level whose zone does not load: the pass's GameUI goes at once, and the run
// shuts down as usual and ends with 0.
TEST_F(GameMainTest, AFailedFirstLoadShutsDownInOrderAndEndsWithZero) {
  ASSERT_TRUE(WriteDamagedZone(data_.Path(), "zumboshop", "zumboshop"));
  const GameMainResult result = GameMain(Options());
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(steps_, Join({kStartUp, {"GameUI::Create", "LoadCurrentLevel", "GameUI deleted"}, kShutdown}));
  EXPECT_EQ(result.summary.rfind("Taddo: ", 0), 0u) << result.summary;
  EXPECT_EQ(TorvaEngine::Instance(), nullptr);
  EXPECT_EQ(LevelManager::Get(), nullptr);
}

// The program in <top>/bin: its data folder is the one -gamedata names, else "data" beside
// it, else the build's <top>/data. The folder read is the one the tuning file is written
// back into after the level.
TEST_F(GameMainTest, TheDataRootIsTheNamedFolderElseBesideTheExecutableElseWhereTheBuildPutsIt) {
  const std::filesystem::path real = std::filesystem::weakly_canonical(exeFolder_.Path());
  const std::string beside = (real / "bin/data").string() + "/";
  const std::string build = (real / "data").string() + "/";
  const std::string named = std::filesystem::weakly_canonical(data_.Path()).string() + "/";
  ASSERT_TRUE(WriteTinyLevel(named, "zumboshop", "zumboshop"));
  EXPECT_EQ(DataRootCandidates("/opt/game/bin/taddo"), (std::vector<std::string>{"/opt/game/bin/data/", "/opt/game/data/"}));
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> folders;  // data folders made for the case
    std::string root;
  } cases[] = {
      {{}, {beside}, beside},
      {{}, {build}, build},
      {{}, {beside, build}, beside},
      {{"-gamedata", named}, {beside}, named},
      {{"-GAMEDATA", named}, {build}, named},
      {{"-gamedataXYZ", named}, {}, named},
      {{"-gamedat", named}, {beside}, beside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + " with " + testing::PrintToString(c.folders));
    std::filesystem::remove_all(real / "bin");
    std::filesystem::remove_all(real / "data");
    std::filesystem::remove(data_ / "settings.tdf");
    for (const std::string& folder : c.folders) ASSERT_TRUE(WriteTinyLevel(folder, "zumboshop", "zumboshop"));
    GameMainOptions options = Options({"-frames=1"});
    options.arguments = {"taddo", "--headless", "-frames=1"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    options.executablePath = (real / "bin/taddo").string();
    std::string rootWhenLoaded;
    options.trace = [&rootWhenLoaded](std::string_view step) {
      if (step == "Globals::LoadFile") rootWhenLoaded = GetFileSystem().GetDataRoot();
    };
    EXPECT_EQ(GameMain(options).status, 0);
    EXPECT_EQ(rootWhenLoaded, c.root);
    for (const std::string& folder : {beside, build, named}) {
      EXPECT_EQ(std::filesystem::exists(folder + "settings.tdf"), folder == c.root) << folder;
    }
  }
}

// A folder that cannot be played ends the start-up before anything is read from it, with
// status 1 and the reason, and the shutdown still runs in order.
TEST_F(GameMainTest, AnUnusableDataFolderEndsTheStartUpWithOneBeforeItIsRead) {
  const Steps commandLine(kStartUp.begin(), std::find(kStartUp.begin(), kStartUp.end(), "CommandLine") + 1);
  const GameMainResult result = GameMain(Options());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(steps_, Join({commandLine, kShutdown}));
  const std::string root = std::filesystem::weakly_canonical(data_.Path()).string() + "/";
  EXPECT_EQ(result.error, "the data folder " + root + " holds no shop level: " + root +
                              "levels/zumboshop/Area_zumboshop/world.hot is missing");
  EXPECT_TRUE(data_.Names().empty());
}

// What is wrong with a data folder is said as it is: a plain file is no folder, and a shop
// world that is a folder is no file; neither is "missing".
TEST_F(GameMainTest, ADataFolderThatIsAFileOrHoldsAFolderForTheShopSaysSo) {
  const std::string plain = data_.Path() + "/plain";
  data_.Write("plain", "not a folder");
  const std::string shop = "levels/zumboshop/Area_zumboshop/world.hot";
  FileTestFolder folderWorld;
  std::filesystem::create_directories(folderWorld.Path() + "/" + shop);
  const std::string plainRoot = std::filesystem::weakly_canonical(plain).string() + "/";
  const std::string folderRoot = std::filesystem::weakly_canonical(folderWorld.Path()).string() + "/";
  const struct {
    const char* name;
    std::string folder;
    std::string error;
  } cases[] = {
      {"a plain file", plain, "the data folder " + plainRoot + " is not a folder"},
      {"a folder for the shop's world", folderWorld.Path(),
       "the data folder " + folderRoot + " holds no shop level: " + folderRoot + shop + " is a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameMainOptions options = Options();
    options.arguments = {"taddo", "--headless", "-gamedata", c.folder};
    const GameMainResult result = GameMain(options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, c.error);
  }
}

// -gamedata with an empty word or no word for its folder is said, as -gamedata=<folder> is,
// rather than run on the folder beside the program.
TEST_F(GameMainTest, AGameDataOptionWithoutAFolderSaysSo) {
  const std::filesystem::path real = std::filesystem::weakly_canonical(exeFolder_.Path());
  ASSERT_TRUE(WriteTinyLevel((real / "data").string(), "zumboshop", "zumboshop"));
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"-gamedata"}, "-gamedata names no folder: the data folder is the word after it, as in -gamedata <folder>"},
      {{"-gamedata", ""},
       "-gamedata names an empty folder: the data folder is the word after it, as in -gamedata <folder>"},
      {{"-GameData", "", "--headless"},
       "-GameData names an empty folder: the data folder is the word after it, as in -GameData <folder>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    GameMainOptions options = Options();
    options.arguments = {"taddo", "--headless", "-frames=1"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    options.executablePath = (real / "bin/taddo").string();
    const GameMainResult result = GameMain(options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(std::filesystem::exists(real / "data/settings.tdf"));
  }
}

// The engine's quit flag stays set for the rest of a process, so the run goes in a child.
void QuitDuringStartUp(GameMainOptions options) {
  Steps steps;
  options.trace = [&steps](std::string_view step) {
    steps.emplace_back(step);
    if (step == "RegisterRenderLayers") TorvaEngine::RequestQuit();
  };
  const GameMainResult result = GameMain(options);
  const bool loaded = std::find(steps.begin(), steps.end(), "LoadCurrentLevel") != steps.end() ||
                      std::find(steps.begin(), steps.end(), "GameUI::Create") != steps.end();
  const bool shutDown = !steps.empty() && steps.back() == "TorvaEngine::Destroy";
  std::fprintf(stderr, "status %d, loaded %d, shut down %d\n", result.status, loaded ? 1 : 0, shutDown ? 1 : 0);
  std::fflush(stderr);
  std::_Exit(result.status == 0 && !loaded && shutDown ? 0 : 1);
}

TEST_F(GameMainTest, AQuitDuringStartUpLoadsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(WriteTinyLevel(data_.Path(), "zumboshop", "zumboshop"));
  EXPECT_EXIT(QuitDuringStartUp(Options()), testing::ExitedWithCode(0), "status 0, loaded 0, shut down 1");
}

// Two levels: a request in the shop's second frame, then the frame limit in the next
// level. The tuning file is written back after each.
TEST_F(GameMainTest, TheTuningVariablesAreWrittenBackAfterEachLevel) {
  ASSERT_TRUE(WriteTinyLevel(data_.Path(), "zumboshop", "zumboshop"));
  ASSERT_TRUE(WriteTinyLevel(data_.Path(), "frenchQuarter", "courtyard"));
  const std::string settings = data_ / "settings.tdf";
  int updates = 0;
  ui_.onUpdate = [&updates] {
    if (++updates == 2) LevelManager::Get()->RequestLevelChange("game:\\levels\\frenchQuarter", "courtyard", false, 0.0f, false);
  };
  int rewrites = 0;
  // Past the frames of both loads' screens.
  GameMainOptions options = Options({"-frames=200"});
  options.trace = [&](std::string_view step) {
    steps_.emplace_back(step);
    if (step == "LoadCurrentLevel") std::filesystem::remove(settings);
    if (step == "GameUI::Delete" && std::filesystem::exists(settings)) ++rewrites;
  };
  const GameMainResult result = GameMain(options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.frames, 200);
  EXPECT_EQ(rewrites, 2);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "RunLevelFrames"), 2);
  EXPECT_EQ(steps_.back(), "TorvaEngine::Destroy");
  // Each level frame draws the UI and HUD layers once (the load screens draw frames of their own).
  EXPECT_GT(updates, 2);
  EXPECT_EQ(ui_.counts.uiDraws, updates);
  EXPECT_EQ(ui_.counts.hudRenders, updates);
}

// A tuning file that cannot be replaced (an installed, read-only data folder) fails after
// every level; the run goes on, and says so once, naming the file.
TEST_F(GameMainTest, ATuningFileThatCannotBeWrittenIsSaidOnceAndTheGameGoesOn) {
  ASSERT_TRUE(WriteTinyLevel(data_.Path(), "zumboshop", "zumboshop"));
  ASSERT_TRUE(WriteTinyLevel(data_.Path(), "frenchQuarter", "courtyard"));
  const std::string original = data_.Write("settings.tdf", "SYSTEM_GRAVITY = 7.5;\n");
  int updates = 0;
  ui_.onUpdate = [&updates] {
    if (++updates == 2) LevelManager::Get()->RequestLevelChange("game:\\levels\\frenchQuarter", "courtyard", false, 0.0f, false);
  };
  GameMainOptions options = Options({"-frames=200"});
  options.trace = [&](std::string_view step) {
    steps_.emplace_back(step);
    // The rename that would commit the new file fails, as in a folder that cannot be written.
    if (step == "Globals::SaveFile") platform::SetFileFault(platform::FileFault::Rename, 0);
  };
  testing::internal::CaptureStderr();
  const GameMainResult result = GameMain(options);
  const std::string said = testing::internal::GetCapturedStderr();
  platform::ClearFileFaults();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.frames, 200);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "Globals::SaveFile"), 2);
  const std::string line = "taddo: the tuning variables could not be written to " +
                           std::filesystem::weakly_canonical(original).string() + "; the game goes on with them\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << said;
  EXPECT_EQ(data_.Read("settings.tdf"), "SYSTEM_GRAVITY = 7.5;\n");
}

// The summary's frames are the frames presented, the load screen's included, each begun
// by the engine: the frame limit counts them, and so does a run that ends when the window
// is closed (the quit flag stays set for the rest of a process, so each run goes in a child).
void RunCountingFrames(GameMainOptions options, TracedUiInterface& ui, std::uint32_t quitAt) {
  std::uint32_t begun = 0;
  options.trace = [&begun](std::string_view step) {
    if (step == "SoundManager::Shutdown") begun = TorvaEngine::Instance()->GetFrameCount();
  };
  ui.onUpdate = [quitAt] {
    if (TorvaEngine::Instance()->GetFrameCount() == quitAt) TorvaEngine::RequestQuit();
  };
  const GameMainResult result = GameMain(options);
  std::fprintf(stderr, "summary %ld, begun %u, %s\n", result.frames, begun, result.summary.c_str());
  std::fflush(stderr);
  std::_Exit(result.status);
}

TEST_F(GameMainTest, TheSummaryCountsEveryPresentedFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(WriteTinyLevel(data_.Path(), "zumboshop", "zumboshop"));
  EXPECT_EXIT(RunCountingFrames(Options({"-frames=120"}), ui_, 0), testing::ExitedWithCode(0),
              "summary 120, begun 120, Taddo: 120 frames, ");
  EXPECT_EXIT(RunCountingFrames(Options(), ui_, 90), testing::ExitedWithCode(0),
              "summary 90, begun 90, Taddo: 90 frames, ");
}

}  // namespace
