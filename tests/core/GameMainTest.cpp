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
class TracedUi final : public GameUI {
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

class CountedHud final : public HUDUI {
 public:
  explicit CountedHud(LayerCounts& counts) : counts_(counts) {}
  void Render() override { ++counts_.hudRenders; }

 private:
  LayerCounts& counts_;
};

class TracedUiInterface final : public GameUiInterface {
 public:
  explicit TracedUiInterface(Steps& steps) : steps_(steps) {}
  std::unique_ptr<GameUI> CreateGameUI() override { return std::make_unique<TracedUi>(steps_, counts, onUpdate); }
  std::unique_ptr<HUDUI> CreateHud() override { return std::make_unique<CountedHud>(counts); }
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

// Without a shop level the first load fails: the pass's GameUI goes at once, and the
// run shuts down as usual and ends with 0.
TEST_F(GameMainTest, AFailedFirstLoadShutsDownInOrderAndEndsWithZero) {
  const GameMainResult result = GameMain(Options());
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.frames, 0);
  EXPECT_EQ(steps_, Join({kStartUp, {"GameUI::Create", "LoadCurrentLevel", "GameUI deleted"}, kShutdown}));
  EXPECT_EQ(result.summary.rfind("Taddo: 0 frames, ", 0), 0u) << result.summary;
  EXPECT_EQ(TorvaEngine::Instance(), nullptr);
  EXPECT_EQ(LevelManager::Get(), nullptr);
}

TEST_F(GameMainTest, TheDataRootIsBesideTheExecutableUnlessAGamedataOptionNamesOne) {
  EXPECT_EQ(DataRootBesideExecutable("/opt/game/bin/taddo"), "/opt/game/bin/data/");
  const std::string beside = exeFolder_.Path() + "/data/";
  const std::string named = data_.Path() + "/";
  const struct {
    std::vector<std::string> arguments;
    std::string root;
  } cases[] = {
      {{"-gamedata", named}, named},
      {{"-GAMEDATA", named}, named},
      {{"-gamedataXYZ", named}, named},
      {{"-gamedata"}, beside},
      {{"-gamedat", named}, beside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    GameMainOptions options = Options();
    options.arguments = {"taddo", "--headless"};
    options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string rootWhenLoaded;
    options.trace = [&rootWhenLoaded](std::string_view step) {
      if (step == "Globals::LoadFile") rootWhenLoaded = GetFileSystem().GetDataRoot();
    };
    EXPECT_EQ(GameMain(options).status, 0);
    EXPECT_EQ(std::filesystem::path(rootWhenLoaded).lexically_normal(), std::filesystem::path(c.root).lexically_normal());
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
  GameMainOptions options = Options({"-frames=5"});
  options.trace = [&](std::string_view step) {
    steps_.emplace_back(step);
    if (step == "LoadCurrentLevel") std::filesystem::remove(settings);
    if (step == "GameUI::Delete" && std::filesystem::exists(settings)) ++rewrites;
  };
  const GameMainResult result = GameMain(options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.frames, 5);
  EXPECT_EQ(rewrites, 2);
  EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "RunLevelFrames"), 2);
  EXPECT_EQ(steps_.back(), "TorvaEngine::Destroy");
  // Each frame draws the UI and HUD layers once (the load screens draw frames of their own).
  EXPECT_EQ(ui_.counts.uiDraws, 5);
  EXPECT_EQ(ui_.counts.hudRenders, 5);
}

}  // namespace
